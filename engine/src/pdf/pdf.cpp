/*
 * Builds the layout PDF wholly in memory. write_layout_pdf first plans every object as a
 * PlannedObject in numbering order: two placeholders, the font, each image with its optional soft
 * mask, then each page's content stream and page object, and the notes page last. It fills the
 * catalog and page tree in once the page numbers are known, sums the exact file size, and writes
 * the header, every object, the cross-reference table and the trailer in one pass. An object's
 * number is its 1-based index in the plan, so each number is read from objects.size() right after
 * its push.
 */
#include "pdf/pdf.h"

#include <algorithm>
#include <optional>

#include "pdf/pdf_parts.h"
#include "pdf/pdf_texts.h"
#include "pdf/win_ansi.h"

namespace tw {

namespace {

constexpr double kNotesWidth = 612;  // US Letter
constexpr double kNotesHeight = 792;
// The font is object 3 because write_layout_pdf pushes it straight after the two placeholders;
// build_page_object names it as /F1 on every page.
constexpr std::uint64_t kFontObject = 3;

// One object of the file: its text, and for an image the data that follows the text, copied straight from the
// picture into the file, then "\nendstream".
struct PlannedObject {
    std::string text;
    // Pieces of image data, written after text byte for byte with nothing in between.
    std::vector<Bytes> data;
    // When set, the writer appends "\nendstream" after data; the size sum counts these 10 bytes.
    bool ends_stream = false;
};

// A complete stream object whose /Length is the byte count of content, closed with "\nendstream"
// inside text, so it needs no data pieces.
PlannedObject stream_object(std::string_view content) {
    PlannedObject object;
    // Room for the fixed keywords and a short length; a longer length only makes the string grow.
    object.text.reserve(content.size() + 40);
    object.text += "<< /Length ";
    append_pdf_integer(object.text, content.size());
    object.text += " >>\nstream\n";
    object.text += content;
    object.text += "\nendstream";
    return object;
}

// Closes a dictionary that the caller left open with /Length and the stream keyword; length must
// equal the total size of data, which the writer appends later.
PlannedObject image_object(std::string dictionary, std::vector<Bytes> data, std::uint64_t length) {
    PlannedObject object;
    object.text = std::move(dictionary);
    object.text += " /Length ";
    append_pdf_integer(object.text, length);
    object.text += " >>\nstream\n";
    object.data = std::move(data);
    object.ends_stream = true;
    return object;
}

// Leaves the dictionary open so that callers can append colour space, filter and /SMask entries.
std::string image_head(const PdfImage& image) {
    std::string head = "<< /Type /XObject /Subtype /Image /Width ";
    append_pdf_integer(head, image.width);
    head += " /Height ";
    append_pdf_integer(head, image.height);
    return head;
}

// The alpha plane as an 8-bit one-component grey image that shares the picture's width; callers
// must have checked that image.alpha is set.
PlannedObject soft_mask_object(const PdfImage& image) {
    std::string dictionary = image_head(image);
    dictionary += " /ColorSpace /DeviceGray /BitsPerComponent 8 ";
    dictionary += pdf_image_filter(image.alpha_filter, 1, 8, image.width);
    return image_object(std::move(dictionary), {Bytes(*image.alpha)}, image.alpha->size());
}

// Grey pictures give 1 colour component and RGB pictures give 3, both in the colour space and in
// the predictor's /Colors. A mask number of 4 adds " /SMask 4 0 R".
PlannedObject picture_object(const PdfImage& image, std::optional<std::uint64_t> soft_mask) {
    std::string dictionary = image_head(image);
    dictionary += image.grey ? " /ColorSpace /DeviceGray" : " /ColorSpace /DeviceRGB";
    dictionary += " /BitsPerComponent ";
    append_pdf_integer(dictionary, image.bits);
    dictionary.push_back(' ');
    dictionary += pdf_image_filter(image.filter, image.grey ? 1 : 3, image.bits, image.width);
    if (soft_mask) {
        dictionary += " /SMask ";
        append_pdf_integer(dictionary, *soft_mask);
        dictionary += " 0 R";
    }
    return image_object(std::move(dictionary), image.data.pieces(), image.data.size());
}

// Kids are listed in document order, notes page included; two pages at 6 and 8 give "[6 0 R 8 0 R]
// /Count 2".
std::string page_tree(const std::vector<std::uint64_t>& pages) {
    std::string tree = "<< /Type /Pages /Kids [";
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) tree.push_back(' ');
        append_pdf_integer(tree, pages[i]);
        tree += " 0 R";
    }
    tree += "] /Count ";
    append_pdf_integer(tree, pages.size());
    tree += " >>";
    return tree;
}

void append_text(std::vector<std::uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

// "N 0 obj\n" and "\nendobj\n" around each body, with N at most 20 digits.
constexpr std::size_t kObjectFrame = 20 + 7 + 8;
// Every cross-reference entry is exactly 20 bytes: ten offset digits and " 00000 n \n".
constexpr std::size_t kXrefEntry = 20;
// Room for the "xref" line, the trailer dictionary, startxref with its offset, and %%EOF.
constexpr std::size_t kTrailerRoom = 128;

}  // namespace

// Each character is mapped to its WinAnsi code, and any character without one becomes a space. The
// codes are then escaped as the inside of a literal string; the extra 8 bytes of reserve leave
// room for a few escapes.
std::string pdf_escape_text(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size() + 8);
    append_pdf_literal(escaped, win_ansi_codes(text, Unshown::Space));
    return escaped;
}

// DCT needs no parameters, so the other arguments are ignored. FlatePng adds PNG predictor
// parameters (colours, bits, columns) so that a reader can undo each row's filter. Flate, and any
// value the switch does not list, gives plain FlateDecode.
std::string pdf_image_filter(PdfImageFilter filter, std::uint32_t colours, std::uint32_t bits,
                             std::uint32_t columns) {
    switch (filter) {
        case PdfImageFilter::Dct:
            return "/Filter /DCTDecode";
        case PdfImageFilter::FlatePng: {
            std::string entries = "/Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors ";
            append_pdf_integer(entries, colours);
            entries += " /BitsPerComponent ";
            append_pdf_integer(entries, bits);
            entries += " /Columns ";
            append_pdf_integer(entries, columns);
            entries += " >>";
            return entries;
        }
        case PdfImageFilter::Flate:
            break;
    }
    return "/Filter /FlateDecode";
}

// /Parent always names object 2, the page tree. Every image k of the document is listed as /Im<k>
// whether or not this page draws it, which lets content streams refer to a picture by its index
// alone.
std::string build_page_object(const LayoutPage& page, std::uint64_t contents_object,
                              std::span<const std::uint64_t> image_objects) {
    std::string object = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
    append_pdf_real(object, page.width);
    object.push_back(' ');
    append_pdf_real(object, page.height);
    object += "] /Resources << /Font << /F1 ";
    append_pdf_integer(object, kFontObject);
    object += " 0 R >>";
    if (!image_objects.empty()) {
        object += " /XObject << ";
        for (std::size_t k = 0; k < image_objects.size(); ++k) {
            if (k > 0) object.push_back(' ');
            object += "/Im";
            append_pdf_integer(object, k);
            object.push_back(' ');
            append_pdf_integer(object, image_objects[k]);
            object += " 0 R";
        }
        object += " >>";
    }
    object += " >> /Contents ";
    append_pdf_integer(object, contents_object);
    object += " 0 R >>";
    return object;
}

std::vector<std::uint8_t> write_layout_pdf(const LayoutDocument& document) {
    // Objects 1 (catalog) and 2 (page tree) come first but are made last, once the page numbers are known.
    std::vector<PlannedObject> objects(2);
    // This becomes object 3, the number kFontObject promises.
    objects.push_back({std::string(pdf_text::kFont), {}, false});

    std::vector<std::uint64_t> image_objects;
    image_objects.reserve(document.images.size());
    bool sixteen_bit = false;
    for (const PdfImage& image : document.images) {
        std::optional<std::uint64_t> soft_mask;
        if (image.alpha) {
            // The mask is pushed before its picture, so its number is known when the picture's
            // dictionary is built: with no earlier images, the mask is 4 and the picture is 5.
            objects.push_back(soft_mask_object(image));
            soft_mask = objects.size();
        }
        objects.push_back(picture_object(image, soft_mask));
        image_objects.push_back(objects.size());
        // One 16-bit image is enough to switch the header to PDF 1.5.
        sixteen_bit = sixteen_bit || image.bits == 16;
    }

    std::vector<std::uint64_t> page_objects;
    // One more slot for the notes page.
    page_objects.reserve(document.pages.size() + 1);
    // One budget serves every page in order, so once it is spent, the frames on all later pages
    // are outlined and captioned.
    TextBudget budget;
    for (const LayoutPage& page : document.pages) {
        // The content stream is pushed first so that its number can go into the page object that
        // follows it.
        objects.push_back(stream_object(page_content(page, document.images.size(), budget)));
        const std::uint64_t contents = objects.size();
        objects.push_back({build_page_object(page, contents, image_objects), {}, false});
        page_objects.push_back(objects.size());
    }
    // The notes page is US Letter and gets no image resources.
    objects.push_back(stream_object(notes_content(document)));
    const std::uint64_t notes_contents = objects.size();
    LayoutPage notes_page;
    notes_page.width = kNotesWidth;
    notes_page.height = kNotesHeight;
    objects.push_back({build_page_object(notes_page, notes_contents, {}), {}, false});
    page_objects.push_back(objects.size());

    objects[0].text = pdf_text::kCatalog;
    objects[1].text = page_tree(page_objects);

    // Every byte of the file is known now: reserve once, so image data is copied exactly once, into the file.
    std::size_t total = pdf_text::kHeader14.size() + kXrefEntry * (objects.size() + 1) + kTrailerRoom;
    for (const PlannedObject& object : objects) {
        total += kObjectFrame + object.text.size();
        for (Bytes piece : object.data) total += piece.size();
        if (object.ends_stream) total += 10;
    }
    std::vector<std::uint8_t> out;
    out.reserve(total);

    // Both headers are 15 bytes long, so the choice of version does not move any object offset.
    append_text(out, sixteen_bit ? pdf_text::kHeader15 : pdf_text::kHeader14);
    std::vector<std::uint64_t> offsets;
    offsets.reserve(objects.size());
    std::string frame;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // The xref table points at the start of "N 0 obj", so the offset is taken before the frame
        // is written.
        offsets.push_back(out.size());
        frame.clear();
        append_pdf_integer(frame, i + 1);
        frame += " 0 obj\n";
        append_text(out, frame);
        append_text(out, objects[i].text);
        for (Bytes piece : objects[i].data) out.insert(out.end(), piece.begin(), piece.end());
        if (objects[i].ends_stream) append_text(out, "\nendstream");
        append_text(out, "\nendobj\n");
        // The text is in the file now; give its memory back while the rest is written.
        std::string().swap(objects[i].text);
    }

    // startxref must give the offset of the "xref" keyword itself.
    const std::uint64_t xref = out.size();
    std::string tail = "xref\n0 ";
    tail.reserve(kXrefEntry * (objects.size() + 1) + kTrailerRoom);
    // The count includes the free entry 0, so 8 objects give "0 9".
    append_pdf_integer(tail, objects.size() + 1);
    // Entry 0 is the head of the free list, with generation 65535.
    tail += "\n0000000000 65535 f \n";
    for (std::uint64_t offset : offsets) {
        std::string digits;
        append_pdf_integer(digits, offset);
        // Offsets are padded to ten digits, so an offset of 15 becomes "0000000015".
        tail.append(10 - std::min<std::size_t>(digits.size(), 10), '0');
        tail += digits;
        tail += " 00000 n \n";
    }
    tail += "trailer\n<< /Size ";
    // /Size counts entry 0 as well, matching the count on the xref line.
    append_pdf_integer(tail, objects.size() + 1);
    tail += " /Root 1 0 R >>\nstartxref\n";
    append_pdf_integer(tail, xref);
    tail += "\n%%EOF\n";
    append_text(out, tail);
    return out;
}

}  // namespace tw
