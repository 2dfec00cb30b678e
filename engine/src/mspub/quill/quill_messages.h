/*
 * Holds the fixed texts of every warning the Quill reader appends, plus format() for the few that
 * carry numbers. A caller either appends a constant as it stands or passes it through format()
 * with its numbers in slot order. The tests compare warnings against these exact strings, so any
 * change to a text must be made in the tests too.
 */
#pragma once
// Every warning text of the Quill reader, kept in one place. "{}" marks where a number goes.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tw::quill_messages {

inline constexpr std::string_view kDirectoryTruncated = "Quill chunk directory is truncated; using what was readable.";
inline constexpr std::string_view kEntryListTruncated =
    "Quill chunk directory entry list is truncated; using what was readable.";
// Reported when the block chain of the chunk directory leads back to a block already walked; the
// entries read before that point are kept.
inline constexpr std::string_view kDirectoryCycle =
    "Cycle detected in the Quill chunk directory (damaged file); recovery continued with the chunks already read.";
inline constexpr std::string_view kTxbtTruncated =
    "Character-format table (TXBT) was truncated; the runs that were readable are applied, the rest of that text "
    "stays unstyled (never guessed).";
inline constexpr std::string_view kNoText =
    "No TEXT chunk in the Quill store; document has no recoverable text flow.";
// Used only when TEXT holds characters; an empty TEXT without STRS takes the next message instead,
// because there is no text left to keep as one story.
inline constexpr std::string_view kNoStoryLengths =
    "TEXT chunk present but story-length table (STRS) missing; story boundaries unknown, so the whole text was kept "
    "as one story, exactly as stored, rather than guessing where one story ends and the next begins.";
inline constexpr std::string_view kNoStoryLengthsNoText =
    "TEXT chunk present but empty, and story-length table (STRS) missing; no text could be extracted.";
// Two slots, in order: the number of stories recovered, then the number declared.
inline constexpr std::string_view kTextEndedEarly = "Text store ended early: {} of {} stories recovered.";
// Three slots, in order: the story number, the characters present, then the characters declared.
inline constexpr std::string_view kStoryTruncated = "Story {} is truncated ({} of {} characters present).";
// One slot, the run cap; with the default cap the text reads "stopped after 1048576 runs".
inline constexpr std::string_view kRunsCapped =
    "Character formatting stopped after {} runs, the most this reader keeps (damaged file); all text is kept, but "
    "the text after that point stays unstyled.";

// Replaces each "{}" of the template, in order, with the next number written in decimal.
std::string format(std::string_view text, std::initializer_list<std::uint64_t> numbers);

}  // namespace tw::quill_messages
