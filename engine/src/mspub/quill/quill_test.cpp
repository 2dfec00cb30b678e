// Stories, ids, fonts and warnings of whole Quill streams built by the test writer.
#include "mspub/quill/quill.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testsupport/quill_writer/quill_writer.h"

namespace tw {
namespace {

// Each expected warning must match the parser's text exactly, because the cases compare whole
// warning lists with EXPECT_EQ, order included.
const std::string kDirTruncated = "Quill chunk directory is truncated; using what was readable.";
const std::string kEntriesTruncated = "Quill chunk directory entry list is truncated; using what was readable.";
const std::string kCycle =
    "Cycle detected in the Quill chunk directory (damaged file); recovery continued with the chunks already read.";
const std::string kTxbtTruncated =
    "Character-format table (TXBT) was truncated; the runs that were readable are applied, the rest of that text "
    "stays unstyled (never guessed).";
const std::string kNoText = "No TEXT chunk in the Quill store; document has no recoverable text flow.";
const std::string kNoLengths =
    "TEXT chunk present but story-length table (STRS) missing; story boundaries unknown, so the whole text was kept "
    "as one story, exactly as stored, rather than guessing where one story ends and the next begins.";
const std::string kNoLengthsNoText =
    "TEXT chunk present but empty, and story-length table (STRS) missing; no text could be extracted.";

// Holds a parse's result together with the warnings that parse added, so one case can check both.
struct Parsed {
    QuillResult result;
    std::vector<std::string> warnings;
};

// The warning list starts empty here, so p.warnings holds only what this one parse appended.
Parsed parse(const std::vector<std::uint8_t>& bytes) {
    Parsed p;
    p.result = parse_quill(Bytes(bytes), p.warnings);
    return p;
}

// Only the story texts, in story order; ids and runs are checked by the separate tests below.
std::vector<std::string> texts(const QuillResult& r) {
    std::vector<std::string> out;
    for (const Story& s : r.stories) out.push_back(s.text);
    return out;
}

// Twelve UTF-16 units split 6 + 6, so the stories are "Hello\r" and "World\r", with ids 7 and 9.
QuillDocument two_stories() {
    QuillDocument doc;
    doc.text = u"Hello\rWorld\r";
    doc.story_lengths = std::vector<std::uint32_t>{6, 6};
    doc.story_ids = std::vector<std::uint32_t>{7, 9};
    return doc;
}

// No id table. As the cases below use it, chunks() puts TEXT at index 0 and STRS at index 1, and
// those indexes are what the cases edit.
QuillDocument with_lengths(std::u16string text, std::vector<std::uint32_t> lengths) {
    QuillDocument doc;
    doc.text = std::move(text);
    doc.story_lengths = std::move(lengths);
    return doc;
}

// build returns the stream bytes; warnings and texts are the exact expected lists, in order.
struct StoryCase {
    const char* name;
    std::function<std::vector<std::uint8_t>()> build;
    std::vector<std::string> warnings;
    std::vector<std::string> texts;
};

std::vector<StoryCase> story_cases() {
    return {
        {"stream shorter than the first directory block", [] { return std::vector<std::uint8_t>(30, 0); },
         {kDirTruncated, kNoText}, {}},
        {"no TEXT chunk",
         [] {
             // Lengths but no text: only the missing-TEXT warning and no story at all.
             QuillDocument doc;
             doc.story_lengths = std::vector<std::uint32_t>{3};
             return doc.build().bytes;
         },
         {kNoText}, {}},
        {"TEXT without STRS",
         [] {
             // With no length table the whole text is kept as one story.
             QuillDocument doc;
             doc.text = u"abc";
             return doc.build().bytes;
         },
         {kNoLengths}, {"abc"}},
        {"TEXT of two paragraphs without STRS stays one story",
         [] {
             QuillDocument doc;
             doc.text = u"Hello\rWorld\r";
             return doc.build().bytes;
         },
         {kNoLengths}, {"Hello\rWorld\r"}},
        {"TEXT without STRS cut short by the end of the stream",
         [] {
             QuillDocument doc;
             doc.text = u"abcdef";
             QuillStream stream = doc.build();
             // Five bytes of UTF-16 past the TEXT start leave two whole units, "ab"; the odd fifth
             // byte is dropped.
             stream.truncate(stream.chunk_offsets[0] + 5);
             return stream.bytes;
         },
         {kNoLengths}, {"ab"}},
        {"empty TEXT without STRS",
         [] {
             QuillDocument doc;
             // An empty TEXT chunk gets its own warning in place of kNoLengths, and yields no
             // story.
             doc.text = u"";
             return doc.build().bytes;
         },
         {kNoLengthsNoText}, {}},
        {"TEXT of one odd byte without STRS",
         [] {
             std::vector<QuillChunk> chunks = with_lengths(u"abc", {}).chunks();
             // Erasing index 1 removes STRS; a TEXT length of 1 leaves one odd byte and no whole
             // unit, so this reads like empty TEXT.
             chunks.erase(chunks.begin() + 1);
             chunks[0].length = 1;
             return build_quill_stream(chunks).bytes;
         },
         {kNoLengthsNoText}, {}},
        {"STRS that yields no length", [] { return with_lengths(u"abc", {}).build().bytes; }, {kNoLengths}, {"abc"}},
        {"STRS too short for its header",
         [] {
             std::vector<QuillChunk> chunks = with_lengths(u"abc", {}).chunks();
             // Six bytes are too few for the STRS header, so the table counts as missing and the
             // text stays one story.
             chunks[1].data = {1, 0, 0, 0, 8, 0};
             return build_quill_stream(chunks).bytes;
         },
         {kNoLengths}, {"abc"}},
        {"two whole stories", [] { return two_stories().build().bytes; }, {}, {"Hello\r", "World\r"}},
        {"directory spread over a chain of blocks",
         [] { return two_stories().build({.entries_per_block = 1}).bytes; }, {}, {"Hello\r", "World\r"}},
        {"STRS count larger than the lengths present",
         [] {
             std::vector<QuillChunk> chunks = with_lengths(u"abcdef", {2, 3}).chunks();
             const std::vector<std::uint32_t> lengths = {2, 3};
             // The header claims 40 lengths but only 2 follow; the reader uses the two present
             // with no warning, giving "ab" and "cde", and the leftover "f" is not reported.
             chunks[1].data = quill_strs_chunk(lengths, 40);
             return build_quill_stream(chunks).bytes;
         },
         {}, {"ab", "cde"}},
        {"STRS with a longer skip before the lengths",
         [] {
             std::vector<QuillChunk> chunks = with_lengths(u"abcdef", {}).chunks();
             const std::vector<std::uint32_t> lengths = {4, 2};
             // The third argument sets a 16-byte skip before the lengths; 4 then 2 splits "abcdef"
             // into "abcd" and "ef".
             chunks[1].data = quill_strs_chunk(lengths, std::nullopt, 16);
             return build_quill_stream(chunks).bytes;
         },
         {}, {"abcd", "ef"}},
        {"an empty story between two others is kept and the walk goes on",
         [] { return with_lengths(u"abcde", {3, 0, 2}).build().bytes; }, {}, {"abc", "", "de"}},
        {"an empty story after the last text is kept",
         [] { return with_lengths(u"abcdef", {3, 3, 0}).build().bytes; }, {}, {"abc", "def", ""}},
        {"an empty first story", [] { return with_lengths(u"ab", {0, 2}).build().bytes; }, {}, {"", "ab"}},
        {"text used up before a story that declares characters",
         [] { return with_lengths(u"ab", {2, 3, 0}).build().bytes; },
         {"Text store ended early: 1 of 3 stories recovered."}, {"ab"}},
        {"lengths 5 and 4 over a TEXT chunk of 7 bytes",
         [] {
             std::vector<QuillChunk> chunks = with_lengths(u"abcdefghi", {5, 4}).chunks();
             // Seven bytes hold three whole units, "abc": story 1 gets 3 of its 5 characters,
             // story 2 gets none, so only 1 of 2 is recovered.
             chunks[0].length = 7;
             return build_quill_stream(chunks).bytes;
         },
         {"Story 1 is truncated (3 of 5 characters present).", "Text store ended early: 1 of 2 stories recovered."},
         {"abc"}},
        {"story cut short by the end of the stream",
         [] {
             std::vector<QuillChunk> chunks = with_lengths(u"abcdef", {2, 4}).chunks();
             // After the swap STRS is at index 0 and TEXT at index 1.
             std::swap(chunks[0], chunks[1]);  // TEXT last, so the cut leaves STRS whole
             QuillStream stream = build_quill_stream(chunks);
             // Six bytes past the TEXT start are three units: story 1 takes "ab" whole, story 2
             // only "c" of its 4, and the list holds just the truncation warning.
             stream.truncate(stream.chunk_offsets[1] + 6);
             return stream.bytes;
         },
         {"Story 2 is truncated (1 of 4 characters present)."}, {"ab", "c"}},
        {"TEXT offset past the end of the stream",
         [] {
             std::vector<QuillChunk> chunks = with_lengths(u"abc", {0, 3}).chunks();
             // The text cannot be read: the empty first story still counts as recovered, while the
             // second, declaring 3 characters, ends the walk.
             chunks[0].offset = 0xFFFFFFF0;
             return build_quill_stream(chunks).bytes;
         },
         {"Text store ended early: 1 of 2 stories recovered."}, {""}},
        {"the first of two TEXT chunks is used",
         [] {
             std::vector<QuillChunk> chunks = with_lengths(u"abc", {3}).chunks();
             // A second TEXT chunk after the first; "xyz" must never show up.
             chunks.push_back({"TEXT", quill_text_chunk(u"xyz"), {}, {}});
             return build_quill_stream(chunks).bytes;
         },
         {}, {"abc"}},
        {"unpaired surrogates become U+FFFD",
         [] { return with_lengths(u"a\xD800" u"b\xDC00", {4}).build().bytes; }, {},
         {"a\xEF\xBF\xBD" "b\xEF\xBF\xBD"}},
        {"a directory block that points back at itself",
         [] {
             QuillStream stream = two_stories().build({.entries_per_block = 1});
             // Block 1's next pointer is set to block 1's own offset; the chain repeats, yet every
             // chunk was read before the repeat, so both stories come out whole.
             stream.set_next_block(1, static_cast<std::uint32_t>(stream.block_offsets[1]));
             return stream.bytes;
         },
         {kCycle}, {"Hello\r", "World\r"}},
        {"a chain that leads back to the first block",
         [] {
             QuillStream stream = two_stories().build({.entries_per_block = 2});
             // 24 is where this case's name puts the first block; sending block 1 back there makes
             // a loop after both blocks were read.
             stream.set_next_block(1, 24);
             return stream.bytes;
         },
         {kCycle}, {"Hello\r", "World\r"}},
        {"a cycle before the story lengths are reached",
         [] {
             QuillStream stream = two_stories().build({.entries_per_block = 1});
             // One entry per block, and block 0 points back to the start before the STRS entry is
             // reached: TEXT is known, lengths are not, so one story and kNoLengths.
             stream.set_next_block(0, 24);
             return stream.bytes;
         },
         {kCycle, kNoLengths}, {"Hello\rWorld\r"}},
        {"next block offset past the end of the stream",
         [] {
             QuillStream stream = two_stories().build({.entries_per_block = 2});
             // The far pointer only ends the directory walk; the expected stories show the entries
             // read before it are enough.
             stream.set_next_block(0, 0x7FFFFFFF);
             return stream.bytes;
         },
         {kDirTruncated}, {"Hello\r", "World\r"}},
        {"entry count larger than the stream holds",
         [] {
             QuillStream stream = build_quill_stream({});
             // An empty directory that claims 3 entries: the entry list runs out, and with no TEXT
             // both warnings follow.
             stream.set_block_entry_count(0, 3);
             return stream.bytes;
         },
         {kEntriesTruncated, kNoText}, {}},
        {"the 65th directory block is not read",
         [] {
             std::vector<QuillChunk> chunks;
             // 64 one-entry blocks of padding with TEXT as the first; STRS is appended as the
             // 65th, so it lands in a block past the reader's limit.
             for (int i = 0; i < 64; ++i) chunks.push_back({"PADD", {}, {}, {}});
             chunks[0] = {"TEXT", quill_text_chunk(u"abc"), {}, {}};
             chunks.push_back({"STRS", quill_strs_chunk(std::vector<std::uint32_t>{3}), {}, {}});
             // The expected list holds no directory warning: stopping at the block limit is
             // silent, and the lost STRS shows only as kNoLengths.
             return build_quill_stream(chunks, {.entries_per_block = 1}).bytes;
         },
         {kNoLengths}, {"abc"}},
    };
}

TEST(QuillStories, CaseTable) {
    for (const StoryCase& c : story_cases()) {
        // Names the failing case in each assertion message, since all cases share one test.
        SCOPED_TRACE(c.name);
        const Parsed p = parse(c.build());
        EXPECT_EQ(p.warnings, c.warnings);
        EXPECT_EQ(texts(p.result), c.texts);
    }
}

TEST(QuillStories, IdsFollowStoryOrderWhileThereAreEnough) {
    QuillDocument doc = with_lengths(u"abcdef", {2, 0, 2, 2});
    // Three ids over four stories: ids follow story order, the empty second story included, and
    // the fourth story gets none.
    doc.story_ids = std::vector<std::uint32_t>{10, 11, 12};
    const Parsed p = parse(doc.build().bytes);
    ASSERT_EQ(p.result.stories.size(), 4u);
    EXPECT_EQ(p.result.stories[0].id, 10u);
    EXPECT_EQ(p.result.stories[1].id, 11u);
    EXPECT_EQ(p.result.stories[2].id, 12u);
    EXPECT_EQ(p.result.stories[3].id, std::nullopt);
}

// Without a story-length table the text is one story. The format tables count positions from the start of the
// whole text, so they apply to it as stored; which story an id belonged to is unknown, so the story has none
// unless the id table lists exactly one.
TEST(QuillStories, TextWithoutLengthsKeepsItsFormattingButNoId) {
    QuillDocument doc;
    doc.text = u"Hello\rWorld\r";
    doc.story_ids = std::vector<std::uint32_t>{7, 9};
    // Flag bit 0 is bold; start 6, length 5 covers "World" counted from the start of the whole
    // text.
    doc.txbt = std::vector<QuillTxbtRecord>{{.start = 6, .length = 5, .flags = 0x01}};
    // Alignment 2 maps to kAlignRight; the check below expects it on the run that begins at
    // position 6.
    doc.plnt = std::vector<QuillPlntRecord>{{.start = 6, .length = 6, .alignment = 2}};
    const Parsed p = parse(doc.build().bytes);
    ASSERT_EQ(p.result.stories.size(), 1u);
    const Story& story = p.result.stories[0];
    EXPECT_EQ(story.text, "Hello\rWorld\r");
    EXPECT_EQ(story.id, std::nullopt);
    ASSERT_EQ(story.runs.size(), 1u);
    EXPECT_EQ(story.runs[0].length, 5u);
    EXPECT_TRUE(story.runs[0].bold);
    EXPECT_EQ(story.runs[0].alignment, kAlignRight);
    EXPECT_EQ(p.warnings, std::vector<std::string>{kNoLengths});

    // With exactly one id the single story takes it.
    doc.story_ids = std::vector<std::uint32_t>{7};
    const Parsed single = parse(doc.build().bytes);
    ASSERT_EQ(single.result.stories.size(), 1u);
    EXPECT_EQ(single.result.stories[0].id, 7u);
}

TEST(QuillStories, WarningsAppendToTheCallersList) {
    std::vector<std::string> warnings = {"earlier"};
    // Ten zero bytes are shorter than the first directory block, so the same two warnings as the
    // 30-byte case are expected.
    const std::vector<std::uint8_t> bytes(10, 0);
    parse_quill(Bytes(bytes), warnings);
    // The parser appends after "earlier" and leaves existing entries untouched.
    EXPECT_EQ(warnings, (std::vector<std::string>{"earlier", kDirTruncated, kNoText}));
}

TEST(QuillStories, EveryPrefixOfAStreamParsesWithoutHarm) {
    QuillDocument doc = two_stories();
    doc.fonts = std::vector<std::u16string>{u"Arial", u"Times"};
    // 0x3F sets all six format flags; font 1 is "Times".
    doc.txbt = std::vector<QuillTxbtRecord>{{.start = 0, .length = 12, .flags = 0x3F, .font = 1}};
    doc.plnt = std::vector<QuillPlntRecord>{{.start = 0, .length = 12, .alignment = 1}};
    const std::vector<std::uint8_t> whole = doc.build().bytes;
    // Every prefix from zero bytes to the whole stream; each must parse without crashing and yield
    // at most the two stories.
    for (std::size_t n = 0; n <= whole.size(); ++n) {
        const std::vector<std::uint8_t> prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        const Parsed p = parse(prefix);
        EXPECT_LE(p.result.stories.size(), 2u);
        if (n == whole.size()) {
            // Only the whole stream must parse with no warnings at all.
            EXPECT_TRUE(p.warnings.empty());
        }
    }
}

// ---- fonts ----

struct FontCase {
    const char* name;
    // Each record is one font name as UTF-16, which may hold NULs.
    std::vector<std::u16string> records;
    std::vector<std::string> fonts;
};

// Trailing NULs and surrounding blanks, U+3000 included, are trimmed; a NUL inside a name stays;
// names are converted to UTF-8; records left empty disappear.
TEST(QuillFonts, NamesAreCleanedAndEmptyOnesLeftOut) {
    const std::vector<FontCase> cases = {
        {"plain names", {u"Arial", u"Times New Roman"}, {"Arial", "Times New Roman"}},
        {"trailing NULs and surrounding blanks", {std::u16string(u"Garamond\0\0", 10), u" \tCourier \u3000"},
         {"Garamond", "Courier"}},
        {"empty and blank records vanish", {u"", u"A", std::u16string(u"  \0", 3), u"B"}, {"A", "B"}},
        {"a NUL inside the name stays", {std::u16string(u"A\0B", 3)}, {std::string("A\0B", 3)}},
        {"non-ASCII names", {u"\u6E38\u30B4\u30B7\u30C3\u30AF"}, {"\xE6\xB8\xB8\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF"}},
    };
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.name);
        QuillDocument doc;
        doc.fonts = c.records;
        const Parsed p = parse(doc.build().bytes);
        EXPECT_EQ(p.result.fonts, c.fonts);
        // These streams have fonts but no TEXT, so the missing-text warning is the only one.
        EXPECT_EQ(p.warnings, std::vector<std::string>{kNoText});
    }
}

TEST(QuillFonts, TableNamedFontIsReadWhenThereIsNoFnts) {
    std::vector<QuillChunk> chunks;
    const std::vector<std::u16string> names = {u"Calibri"};
    const std::vector<std::u16string> other = {u"Tahoma"};
    // A table chunk named FONT is read when no FNTS chunk exists.
    chunks.push_back({"FONT", quill_fnts_chunk(names), {}, {}});
    Parsed p = parse(build_quill_stream(chunks).bytes);
    EXPECT_EQ(p.result.fonts, std::vector<std::string>{"Calibri"});

    // Once FNTS is present its names win, even though the FONT chunk comes first.
    chunks.push_back({"FNTS", quill_fnts_chunk(other), {}, {}});
    p = parse(build_quill_stream(chunks).bytes);
    EXPECT_EQ(p.result.fonts, std::vector<std::string>{"Tahoma"});
}

TEST(QuillFonts, TruncatedTableKeepsTheNamesBeforeTheDamage) {
    QuillDocument doc;
    doc.fonts = std::vector<std::u16string>{u"Arial", u"Verdana"};
    QuillStream stream = doc.build();
    // Cut inside the second name: records are count (2), name, 4 bytes.
    const std::uint64_t second = stream.chunk_offsets[0] + 20 + 8 + 2 + 10 + 4;
    // Keeps the second record's count and three of the seven units of "Verdana", so only "Arial"
    // survives.
    stream.truncate(second + 2 + 6);
    const Parsed p = parse(stream.bytes);
    EXPECT_EQ(p.result.fonts, std::vector<std::string>{"Arial"});
}

TEST(QuillFonts, CountLargerThanTheRecordsStopsAtTheEnd) {
    std::vector<QuillChunk> chunks;
    const std::vector<std::u16string> names = {u"Arial"};
    // The chunk claims 5 records but holds one; reading stops at the end of the chunk and keeps
    // "Arial".
    chunks.push_back({"FNTS", quill_fnts_chunk(names, 5), {}, {}});
    const Parsed p = parse(build_quill_stream(chunks).bytes);
    EXPECT_EQ(p.result.fonts, std::vector<std::string>{"Arial"});
}

}  // namespace
}  // namespace tw
