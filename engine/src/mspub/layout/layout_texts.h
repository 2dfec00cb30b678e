/*
 * Warning texts for the layout directory reader, one for each kind of damage or limit met, each
 * saying how much of the page structure was still recovered.
 */
#pragma once
// The warnings of the layout trailer reader, kept together so their wording stays fixed.

#include <string_view>

namespace tw::layout_texts {

inline constexpr std::string_view kContentsTooShort = "Contents stream too short to locate the layout trailer.";
// Unlike the truncated trailer below, an offset outside the stream leaves no page structure at
// all.
inline constexpr std::string_view kTrailerOutside =
    "Layout trailer offset points outside the Contents stream (damaged file); page structure not recovered.";
inline constexpr std::string_view kTrailerTruncated = "Layout trailer is truncated; page structure partially recovered.";
// Without a document chunk there is also no page list, so pages keep their trailer order.
inline constexpr std::string_view kNoDocumentChunk =
    "No document chunk found in the layout trailer; page size unknown.";
inline constexpr std::string_view kPublisher2000Note =
    "Publisher 2000 layout directory: shape chunks were censused but their earlier-encoded geometry could not be "
    "decoded on this file; text and images are still recovered, and any placed shapes are shown in the PDF.";
// {} is the cap on shape ids kept over all pages.
inline constexpr std::string_view kShapeIdsCut =
    "The page chunks list more shape ids than a sound file holds (over {} in all, damaged file); the shape lists of "
    "the later pages were cut short.";
// Fits the shared chunk read budget running out, which stops the walks over page and item chunks.
inline constexpr std::string_view kChunkReadsExhausted =
    "The layout directory sends the reader over the same chunk bytes far more often than a sound file does (damaged "
    "file); the remaining page and item chunks were not read.";

}  // namespace tw::layout_texts
