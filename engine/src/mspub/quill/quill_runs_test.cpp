// Format runs: fixed cases, the comparison with a direct every-story-against-every-record reference, and hostile
// stores whose story and record counts multiply into more runs than are kept.
#include "mspub/quill/quill_runs.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "mspub/quill/quill.h"
#include "mspub/quill/quill_test_reference.h"
#include "testsupport/quill_writer/quill_writer.h"

namespace tw {
namespace {

using FontSlots = std::vector<std::optional<std::string>>;

// Turns writer-side TXBT records into the reader's TxbtRun, one for one and in the same order; the
// three colour bytes become one Rgb.
std::vector<TxbtRun> as_txbt(const std::vector<QuillTxbtRecord>& records) {
    std::vector<TxbtRun> out;
    for (const QuillTxbtRecord& r : records) {
        out.push_back({r.start, r.length, r.flags, r.size_half_points, r.font, Rgb{r.red, r.green, r.blue}});
    }
    return out;
}

// All records, alignments of 4 and more included (the reference passes over those itself).
std::vector<PlntRun> as_plnt(const std::vector<QuillPlntRecord>& records) {
    // Nothing is filtered here, so a caller that goes straight to build_story_runs must drop
    // alignments of 4 and above itself, as the capped-runs test does.
    std::vector<PlntRun> out;
    for (const QuillPlntRecord& r : records) out.push_back({r.start, r.length, r.alignment});
    return out;
}

// The expected per-story runs, worked out by the direct reference walk from the same spans,
// records and font slots the reader is given.
std::vector<std::vector<TextRun>> reference_runs(const std::vector<StorySpan>& spans,
                                                 const std::vector<QuillTxbtRecord>& txbt,
                                                 const std::vector<QuillPlntRecord>& plnt, const FontSlots& slots) {
    return test::reference_runs(spans, as_txbt(txbt), as_plnt(plnt), slots);
}

// Joins the per-story lists in story order, which is the order in which the run cap counts, so a
// capped result must be a prefix of the flattened reference.
std::vector<TextRun> flatten(const std::vector<std::vector<TextRun>>& per_story) {
    std::vector<TextRun> out;
    for (const auto& runs : per_story) out.insert(out.end(), runs.begin(), runs.end());
    return out;
}

// ---- fixed cases through whole streams ----

QuillDocument three_stories() {
    // Three stories of five units each, carriage return included, so their spans are [0,5), [5,10)
    // and [10,15).
    QuillDocument doc;
    doc.text = u"aaaa\rbbbb\rcccc\r";
    doc.story_lengths = std::vector<std::uint32_t>{5, 5, 5};
    return doc;
}

// Builds a full stream, parses it and returns each story's runs; the warnings are gathered and
// then discarded.
std::vector<std::vector<TextRun>> runs_of(const QuillDocument& doc) {
    std::vector<std::string> warnings;
    const std::vector<std::uint8_t> bytes = doc.build().bytes;
    const QuillResult result = parse_quill(Bytes(bytes), warnings);
    std::vector<std::vector<TextRun>> out;
    for (const Story& s : result.stories) out.push_back(s.runs);
    return out;
}

// The record covers [3,7): story 0 gets [3,5) and story 1 gets [5,7), two characters each, while
// story 2 from 10 on is untouched. With no PLNT table the alignment stays kAlignNone.
TEST(QuillRuns, RecordSpanningTwoStoriesIsClippedToEach) {
    QuillDocument doc = three_stories();
    doc.txbt = std::vector<QuillTxbtRecord>{{.start = 3, .length = 4, .flags = kTxbtBold}};
    const auto runs = runs_of(doc);
    ASSERT_EQ(runs.size(), 3u);
    ASSERT_EQ(runs[0].size(), 1u);
    ASSERT_EQ(runs[1].size(), 1u);
    EXPECT_TRUE(runs[2].empty());
    EXPECT_EQ(runs[0][0].length, 2u);
    EXPECT_EQ(runs[1][0].length, 2u);
    EXPECT_TRUE(runs[0][0].bold && runs[1][0].bold);
    EXPECT_EQ(runs[0][0].alignment, kAlignNone);
}

// Only the first of these records sets a usable size, 21 half points, which is 10.5 points. The
// second sets the size flag with size 0, so no size is taken, and the third stores size, font and
// colour without their flags, so none of them is taken.
TEST(QuillRuns, FieldsAreTakenOnlyWhereTheirFlagIsSet) {
    QuillDocument doc = three_stories();
    doc.txbt = std::vector<QuillTxbtRecord>{
        {.start = 0, .length = 1, .flags = kTxbtSize, .size_half_points = 21},
        {.start = 1, .length = 1, .flags = kTxbtSize, .size_half_points = 0},
        {.start = 2, .length = 1, .flags = kTxbtItalic | kTxbtUnderline, .size_half_points = 30, .font = 2,
         .red = 1, .green = 2, .blue = 3},
        {.start = 3, .length = 1, .flags = kTxbtColour, .red = 10, .green = 20, .blue = 30},
    };
    const auto runs = runs_of(doc);
    ASSERT_EQ(runs[0].size(), 4u);
    EXPECT_EQ(runs[0][0].size_pt, 10.5f);
    EXPECT_EQ(runs[0][1].size_pt, std::nullopt);
    EXPECT_EQ(runs[0][2].size_pt, std::nullopt);
    EXPECT_EQ(runs[0][2].font, std::nullopt);
    EXPECT_EQ(runs[0][2].colour, std::nullopt);
    EXPECT_TRUE(runs[0][2].italic && runs[0][2].underline && !runs[0][2].bold);
    EXPECT_EQ(runs[0][3].colour, (Rgb{10, 20, 30}));
}

// The alignment-7 record is dropped when PLNT is read, which leaves two records. Position 0 is
// then held only by {0,8,1}, so it gets 1. Position 5 is held by both, and {4,5,2} comes first in
// the table, so it gets 2. Position 10 is held by neither.
TEST(QuillRuns, AlignmentComesFromTheFirstValidParagraphRecordHoldingTheRunStart) {
    QuillDocument doc = three_stories();
    doc.txbt = std::vector<QuillTxbtRecord>{
        {.start = 0, .length = 2}, {.start = 5, .length = 2}, {.start = 10, .length = 2}};
    doc.plnt = std::vector<QuillPlntRecord>{
        {.start = 0, .length = 15, .alignment = 7},  // not an alignment: ignored
        {.start = 4, .length = 5, .alignment = 2},   // holds 5
        {.start = 0, .length = 8, .alignment = 1},   // holds 0 and 5, but comes later than the one above for 5
    };
    const auto runs = runs_of(doc);
    EXPECT_EQ(runs[0][0].alignment, kAlignCentre);
    EXPECT_EQ(runs[1][0].alignment, kAlignRight);
    EXPECT_EQ(runs[2][0].alignment, kAlignNone);
}

TEST(QuillRuns, FontNameFollowsTheStoredTablePosition) {
    QuillDocument doc = three_stories();
    // Slot 1 is all white space and slot 3 has no units, so both become unnamed slots, yet they
    // keep their table positions.
    doc.fonts = std::vector<std::u16string>{u"Arial", u"  ", u"Courier", u""};
    doc.txbt = std::vector<QuillTxbtRecord>{
        {.start = 0, .length = 1, .flags = kTxbtFont, .font = 0},
        {.start = 1, .length = 1, .flags = kTxbtFont, .font = 1},
        {.start = 2, .length = 1, .flags = kTxbtFont, .font = 2},
        {.start = 3, .length = 1, .flags = kTxbtFont, .font = 3},
        {.start = 4, .length = 1, .flags = kTxbtFont, .font = 9},
        {.start = 5, .length = 1, .flags = 0, .font = 2},
    };
    std::vector<std::string> warnings;
    const std::vector<std::uint8_t> bytes = doc.build().bytes;
    const QuillResult result = parse_quill(Bytes(bytes), warnings);
    // The public font list leaves out the unnamed slots, so its positions no longer match the
    // stored indices. Runs therefore look names up in the slots, not in this list.
    EXPECT_EQ(result.fonts, (std::vector<std::string>{"Arial", "Courier"}));
    const std::vector<TextRun>& runs = result.stories[0].runs;
    ASSERT_EQ(runs.size(), 5u);
    // Index 9 lies past the four slots: the run keeps the font index 9, but it gets no name.
    const std::vector<std::optional<std::string>> names = {"Arial", std::nullopt, "Courier", std::nullopt,
                                                           std::nullopt};
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(runs[i].font, std::optional<std::uint16_t>(i == 4 ? 9 : i)) << i;
        EXPECT_EQ(runs[i].font_name, names[i]) << i;
    }
    // The record at position 5 falls in story 1, and its flags are 0, so its stored font index 2
    // is ignored.
    ASSERT_EQ(result.stories[1].runs.size(), 1u);
    EXPECT_EQ(result.stories[1].runs[0].font, std::nullopt);
    EXPECT_EQ(result.stories[1].runs[0].font_name, std::nullopt);
}

TEST(QuillRuns, TruncatedFormatTableKeepsTheReadableRecords) {
    QuillDocument doc = three_stories();
    std::vector<QuillChunk> chunks = doc.chunks();
    const std::vector<QuillTxbtRecord> records = {{.start = 0, .length = 2, .flags = kTxbtBold},
                                                  {.start = 5, .length = 2, .flags = kTxbtBold}};
    // The chunk is built to declare more records than it holds, so the table ends before its count
    // does. That is the only case in which read_txbt warns.
    chunks.push_back({"TXBT", quill_txbt_chunk(records, 3), {}, {}});
    std::vector<std::string> warnings;
    const std::vector<std::uint8_t> bytes = build_quill_stream(chunks).bytes;
    const QuillResult result = parse_quill(Bytes(bytes), warnings);
    EXPECT_EQ(warnings, std::vector<std::string>{
                            "Character-format table (TXBT) was truncated; the runs that were readable are applied, "
                            "the rest of that text stays unstyled (never guessed)."});
    // The two records that could be read still apply, one in story 0 and one in story 1.
    EXPECT_EQ(result.stories[0].runs.size(), 1u);
    EXPECT_EQ(result.stories[1].runs.size(), 1u);
    EXPECT_TRUE(result.stories[2].runs.empty());
}

TEST(QuillRuns, EmptyAndShortStoriesTakeRunsOnlyWhereTheirCharactersAre) {
    // Story 2 is empty, story 3 declares 4 characters but has 2: its span is the 2 present, and the declared
    // length still moves the next story's start.
    QuillDocument doc;
    // Four units in all against six declared.
    doc.text = u"ab" u"cd";
    // Story 0 is [0,2). Story 1 is empty at [2,2). Story 2 is declared as [2,6), but only [2,4) is
    // present.
    doc.story_lengths = std::vector<std::uint32_t>{2, 0, 4};
    doc.txbt = std::vector<QuillTxbtRecord>{{.start = 0, .length = 100}};
    // The single record covering [0,100) is clipped to each story that has characters and gives no
    // run to the empty one.
    const auto runs = runs_of(doc);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].size(), 1u);
    EXPECT_TRUE(runs[1].empty());
    ASSERT_EQ(runs[2].size(), 1u);
    // Two, because the clip stops at the last character present, not at the declared end of 6.
    EXPECT_EQ(runs[2][0].length, 2u);
}

// ---- against the reference ----

struct RandomStore {
    QuillDocument doc;
    // Computed the same way the reader derives spans: declared lengths move the start, while
    // present text bounds the end.
    std::vector<StorySpan> spans;  // as the reference walk sees them
    FontSlots slots;
};

// Makes small random stores whose damage the reader must handle: empty stories, too little text,
// unnamed fonts, font indices past the table, records that run past the text, zero lengths and
// invalid alignments.
RandomStore random_store(std::mt19937& rng) {
    auto pick = [&](std::uint32_t lo, std::uint32_t hi) {
        return std::uniform_int_distribution<std::uint32_t>(lo, hi)(rng);
    };
    RandomStore store;
    // One to twelve stories; each one is empty a quarter of the time and otherwise holds 1 to 20
    // units.
    std::vector<std::uint32_t> lengths(pick(1, 12));
    std::uint64_t declared = 0;
    for (auto& l : lengths) {
        l = pick(0, 3) == 0 ? 0 : pick(1, 20);
        declared += l;
    }
    // Sometimes less text than declared, so stories come out short or missing.
    const std::uint64_t text_units = pick(0, 4) == 0 ? pick(0, static_cast<std::uint32_t>(declared)) : declared;
    store.doc.text = std::u16string(text_units, u'x');
    store.doc.story_lengths = lengths;

    // Each non-empty story takes min(declared, left) units. Once the text has run out, the walk
    // stops at the next non-empty story, so that story and all after it get no span. Empty stories
    // met after the text has run out still get a zero-width span.
    std::uint64_t left = text_units;
    std::uint64_t character = 0;
    for (const std::uint32_t l : lengths) {
        if (l != 0 && left == 0) break;
        const std::uint64_t units = std::min<std::uint64_t>(l, left);
        store.spans.push_back({character, character + units});
        left -= units;
        // The start advances by the declared length, not by the units present, so a short story
        // does not pull later stories back.
        character += l;
    }

    std::vector<std::u16string> fonts(pick(0, 5));
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        // About one slot in three gets an empty or all-space name, which the reader turns into an
        // unnamed slot at the same position.
        if (pick(0, 2) == 0) {
            fonts[i] = pick(0, 1) ? u"" : u"  ";
            store.slots.emplace_back();
        } else {
            fonts[i] = u"F" + std::u16string(1, static_cast<char16_t>(u'0' + i));
            store.slots.emplace_back("F" + std::string(1, static_cast<char>('0' + i)));
        }
    }
    store.doc.fonts = fonts;

    // Records may start up to 10 units past the declared end, so some of them miss every story.
    const std::uint32_t reach = static_cast<std::uint32_t>(declared) + 10;
    std::vector<QuillTxbtRecord> txbt(pick(0, 30));
    for (auto& r : txbt) {
        r.start = pick(0, reach);
        // About one record in nine has length 0, which produces no run.
        r.length = pick(0, 8) == 0 ? 0 : pick(1, 40);
        r.flags = static_cast<std::uint8_t>(pick(0, 255));
        r.size_half_points = static_cast<std::uint16_t>(pick(0, 3) == 0 ? 0 : pick(1, 200));
        // Indices 0 to 7 against at most five slots, so some indices have no slot.
        r.font = static_cast<std::uint16_t>(pick(0, 7));
        r.red = static_cast<std::uint8_t>(pick(0, 255));
    }
    std::vector<QuillPlntRecord> plnt(pick(0, 12));
    for (auto& p : plnt) {
        p.start = pick(0, reach);
        p.length = pick(0, 6) == 0 ? 0 : pick(1, 30);
        // Alignments 4 and 5 are invalid, which checks that such records are skipped.
        p.alignment = static_cast<std::uint8_t>(pick(0, 5));
    }
    store.doc.txbt = txbt;
    store.doc.plnt = plnt;
    return store;
}

TEST(QuillRunsReference, RandomStoresGiveTheReferenceRuns) {
    // A fixed seed, so a failing round can be repeated exactly.
    std::mt19937 rng(20240611);
    for (int round = 0; round < 3000; ++round) {
        const RandomStore store = random_store(rng);
        std::vector<std::string> warnings;
        const std::vector<std::uint8_t> bytes = store.doc.build().bytes;
        const QuillResult result = parse_quill(Bytes(bytes), warnings);
        // Runs the reference on the spans and records that were written, while the reader gets
        // them back only by parsing the built stream.
        const auto expected = reference_runs(store.spans, *store.doc.txbt, *store.doc.plnt, store.slots);
        ASSERT_EQ(result.stories.size(), expected.size()) << "round " << round;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(result.stories[i].runs, expected[i]) << "round " << round << " story " << i;
        }
    }
}

TEST(QuillRunsReference, CappedRunsAreTheReferencePrefixInStoryOrder) {
    std::mt19937 rng(77);
    for (int round = 0; round < 2000; ++round) {
        const RandomStore store = random_store(rng);
        const auto expected = flatten(reference_runs(store.spans, *store.doc.txbt, *store.doc.plnt, store.slots));
        // The cap ranges from 0 to two past the full run count, so some rounds drop runs and
        // others keep them all.
        const std::uint64_t cap = std::uniform_int_distribution<std::uint64_t>(0, expected.size() + 2)(rng);
        const std::vector<TxbtRun> txbt = as_txbt(*store.doc.txbt);
        std::vector<PlntRun> plnt = as_plnt(*store.doc.plnt);
        // build_story_runs is called directly here, past read_plnt, so the invalid alignments that
        // read_plnt would drop are removed by hand.
        std::erase_if(plnt, [](const PlntRun& p) { return p.alignment >= 4; });
        const StoryRuns got = build_story_runs(store.spans, txbt, plnt, store.slots, cap);
        const std::vector<TextRun> flat = flatten(got.per_story);
        // Example: a cap of 3 with 5 reference runs keeps the first 3 in story order; a cap of 7
        // keeps all 5.
        const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(cap, expected.size()));
        ASSERT_EQ(flat, std::vector<TextRun>(expected.begin(), expected.begin() + kept)) << "round " << round;
        // The flag is set only when runs were actually dropped, so it stays clear when the cap
        // equals the run count.
        EXPECT_EQ(got.capped, expected.size() > cap) << "round " << round;
    }
}

TEST(QuillRunsReference, SpansAtTheTopOfTheRangeTakeNoRuns) {
    const std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    // {top,top} is empty and is skipped. {top-2,top} lies far beyond the record's end of 2^32-1,
    // so only the first span overlaps it. The 64-bit ends keep start + length from wrapping.
    const std::vector<StorySpan> spans = {{0, 3}, {top, top}, {top - 2, top}};
    const std::vector<TxbtRun> txbt = {{.start = 0, .length = 0xFFFFFFFF}};
    const StoryRuns got = build_story_runs(spans, txbt, {}, {});
    EXPECT_EQ(got.per_story[0].size(), 1u);
    EXPECT_TRUE(got.per_story[1].empty());
    EXPECT_TRUE(got.per_story[2].empty());
}

// ---- hostile stores ----

QuillDocument many_stories(std::uint32_t stories, std::vector<QuillTxbtRecord> records) {
    // One character per story, so a record of length n starting at 0 covers the first n stories.
    QuillDocument doc;
    doc.text = std::u16string(stories, u'x');
    doc.story_lengths = std::vector<std::uint32_t>(stories, 1);
    doc.txbt = std::move(records);
    return doc;
}

TEST(QuillRunsHostile, RunsStopAtTheCapWithOneWarning) {
    constexpr std::uint32_t kStories = 20000;
    constexpr std::uint32_t kRecords = 60;
    const QuillDocument doc =
        many_stories(kStories, std::vector<QuillTxbtRecord>(kRecords, {.start = 0, .length = kStories}));
    std::vector<std::string> warnings;
    const std::vector<std::uint8_t> bytes = doc.build().bytes;
    const QuillResult result = parse_quill(Bytes(bytes), warnings);
    ASSERT_EQ(result.stories.size(), kStories);
    EXPECT_EQ(warnings, std::vector<std::string>{
                            "Character formatting stopped after 1048576 runs, the most this reader keeps (damaged "
                            "file); all text is kept, but the text after that point stays unstyled."});
    std::uint64_t total = 0;
    // 1048576 / 60 = 17476 stories keep all 60 runs (1,048,560 runs). Story 17476 keeps the
    // remaining 16, and every later story keeps none.
    const std::size_t full = kQuillMaxRuns / kRecords;
    for (std::size_t i = 0; i < result.stories.size(); ++i) {
        const std::size_t expected = i < full ? kRecords : i == full ? kQuillMaxRuns % kRecords : 0;
        ASSERT_EQ(result.stories[i].runs.size(), expected) << i;
        total += result.stories[i].runs.size();
    }
    EXPECT_EQ(total, kQuillMaxRuns);
}

TEST(QuillRunsHostile, ManyStoriesTimesManyRecordsStaysProportionalToTheRuns) {
    // 40,000 stories against 40,000 records would be 1.6 billion pairs if each story were matched against each
    // record; each record here touches exactly one story.
    constexpr std::uint32_t kCount = 40000;
    std::vector<QuillTxbtRecord> records(kCount);
    // The records are stored in reverse story order, each one covering a single story, so each
    // story gets exactly one run.
    for (std::uint32_t i = 0; i < kCount; ++i) records[i] = {.start = kCount - 1 - i, .length = 1, .flags = 1};
    QuillDocument doc = many_stories(kCount, records);
    doc.plnt = std::vector<QuillPlntRecord>(kCount);
    // PLNT record i covers [i, 40000), so every position p is held by records 0 to p. The first in
    // table order is always record 0, which has alignment 3.
    for (std::uint32_t i = 0; i < kCount; ++i) doc.plnt->at(i) = {.start = i, .length = kCount - i, .alignment = 3};
    std::vector<std::string> warnings;
    const std::vector<std::uint8_t> bytes = doc.build().bytes;
    const QuillResult result = parse_quill(Bytes(bytes), warnings);
    // 40,000 runs stay under the cap, and every table is whole, so no warning is expected.
    EXPECT_TRUE(warnings.empty());
    ASSERT_EQ(result.stories.size(), kCount);
    for (const Story& s : result.stories) {
        ASSERT_EQ(s.runs.size(), 1u);
        EXPECT_EQ(s.runs[0].alignment, kAlignJustify);
    }
}

}  // namespace
}  // namespace tw
