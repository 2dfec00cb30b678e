#pragma once
// The two picture formats the layout PDF can embed, each checked by its own reader. prepare_pdf_image has already
// looked at the signature and the minimum length.

#include <expected>
#include <string>

#include "rasterimage/rasterimage.h"

namespace tw::raster_detail {

// A file that starts with the PNG signature.
std::expected<PdfImage, std::string> prepare_png(Bytes png);
// A file that starts with FF D8.
std::expected<PdfImage, std::string> prepare_jpeg(Bytes jpeg);

}  // namespace tw::raster_detail
