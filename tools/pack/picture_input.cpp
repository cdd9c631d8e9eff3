/*
 * Turns the bytes of a PNG or JPEG file into 8-bit RGBA with straight alpha. The first bytes pick
 * the decoder, and both decoders hold the declared size against max_input_pixels before they
 * allocate any pixels. libpng and libjpeg report a fault by a callback that stores a text and
 * jumps back to the setjmp in the decoder, which frees the library's state, sets *error and
 * returns false. What the callbacks share with the decoder, and the buffers that must outlive the
 * jump, sit in PngSource and JpegFault.
 */
#include "picture_input.h"

#include <jpeglib.h>
#include <png.h>
#include <jerror.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "core/format_text.h"

namespace {

std::string too_many_pixels(uint64_t width, uint64_t height)
{
    return format_text("the picture is %llux%llu (%llu pixels), more than the %lld pixels brovanel-pack decodes; "
                       "scale it down first",
                       static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
                       static_cast<unsigned long long>(width * height), static_cast<long long>(max_input_pixels));
}

// Alpha is every fourth byte from index 3, so the first one that is not 255 settles it. Only the
// PNG decoder calls this; a JPEG keeps the default of false.
void note_alpha(InputPicture* picture)
{
    picture->has_alpha = false;
    for (size_t i = 3; i < picture->rgba.size(); i += 4) {
        if (picture->rgba[i] != 255) {
            picture->has_alpha = true;
            return;
        }
    }
}

// --- PNG ---------------------------------------------------------------------

struct PngSource {
    // Borrowed from the caller's vector, which must stay unchanged while libpng reads. `at` is the
    // offset of the next unread byte and never exceeds `size`.
    const uint8_t* data;
    size_t size;
    size_t at;
    std::string error;
    // Kept here, in memory that a longjmp leaves as it was.
    std::vector<png_bytep> rows;
    std::vector<uint8_t> raw;
};

void png_read_bytes(png_structp png, png_bytep out, png_size_t count)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // Comparing with what is left, instead of adding count to `at`, cannot wrap around. The text
    // is set before png_error because png_fault keeps a text it finds there.
    if (source->size - source->at < count) {
        source->error = "the PNG is cut short";
        png_error(png, "cut short");
    }
    std::memcpy(out, source->data + source->at, count);
    source->at += count;
}

void png_fault(png_structp png, png_const_charp message)
{
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    // A more exact text left by png_read_bytes wins over libpng's own message.
    if (source->error.empty())
        source->error = std::string("the PNG is damaged: ") + message;
    // libpng requires that an error handler does not return, so this goes back to the setjmp in
    // decode_png.
    png_longjmp(png, 1);
}

void png_warning_ignored(png_structp, png_const_charp) {}

bool decode_png(const std::vector<uint8_t>& bytes, InputPicture* picture, std::string* error)
{
    PngSource source{bytes.data(), bytes.size(), 0, "", {}, {}};
    std::vector<png_bytep>& rows = source.rows;
    std::vector<uint8_t>& raw = source.raw;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, png_fault, png_warning_ignored);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, &info, nullptr);
        *error = "cannot start libpng";
        return false;
    }
    png_set_read_fn(png, &source, png_read_bytes);
    // Faults raised from here on land in this branch. png and info got their values before setjmp
    // and are not reassigned in between, so they are still good to destroy after the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        *error = source.error.empty() ? "the PNG is damaged" : source.error;
        return false;
    }
    // libpng's own bounds stay above ours: the declared size is checked here.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass. Since
    // neither side is 0, passing also means that each side is at most 40,000,000 and fits the int
    // casts below.
    if (uint64_t{width} * height > static_cast<uint64_t>(max_input_pixels)) {
        *error = too_many_pixels(width, height);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    int color_type = png_get_color_type(png, info);
    int bit_depth = png_get_bit_depth(png, info);
    picture->width = static_cast<int>(width);
    picture->height = static_cast<int>(height);
    const char* kind = "RGB";
    if (color_type == PNG_COLOR_TYPE_PALETTE) {
        kind = "paletted";
        picture->paletted = true;
        png_colorp colors = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &colors, &count);
        png_bytep alpha = nullptr;
        int alpha_count = 0;
        png_color_16p unused = nullptr;
        if (png_get_valid(png, info, PNG_INFO_tRNS))
            png_get_tRNS(png, info, &alpha, &alpha_count, &unused);
        picture->palette_size = count;
        picture->palette.assign(static_cast<size_t>(3) * count, 0);
        // A tRNS chunk may list fewer entries than the palette has; colours past its end are
        // opaque, hence the 255 to start with.
        std::vector<uint8_t> alphas(256, 255);
        for (int i = 0; i < count; ++i) {
            picture->palette[3 * i] = colors[i].red;
            picture->palette[3 * i + 1] = colors[i].green;
            picture->palette[3 * i + 2] = colors[i].blue;
        }
        for (int i = 0; i < alpha_count && i < 256; ++i)
            alphas[i] = alpha[i];
        // Spreads 1, 2 and 4-bit indices to one byte each without changing their values, which is
        // what the row stride of `width` bytes below counts on.
        if (bit_depth < 8)
            png_set_packing(png);
        png_read_update_info(png, info);
        raw.assign(static_cast<size_t>(width) * height, 0);
        rows.resize(height);
        for (png_uint_32 y = 0; y < height; ++y)
            rows[y] = raw.data() + static_cast<size_t>(y) * width;
        png_read_image(png, rows.data());
        picture->indices = raw;
        picture->rgba.assign(static_cast<size_t>(width) * height * 4, 0);
        for (size_t i = 0; i < raw.size(); ++i) {
            int index = raw[i];
            // The bit depth allows more indices than the palette may hold: 4 bits reach 15 even
            // when there are only 10 colours. Without this test the copy below would read past the
            // palette.
            if (index >= count) {
                png_destroy_read_struct(&png, &info, nullptr);
                *error = format_text("the PNG is damaged: a pixel has index %d of a palette of %d colours", index,
                                     count);
                return false;
            }
            std::memcpy(&picture->rgba[4 * i], &picture->palette[3 * index], 3);
            picture->rgba[4 * i + 3] = alphas[index];
        }
    } else {
        // The transformations asked for in this branch bring every non-paletted kind to four 8-bit
        // channels, the layout the row pointers assume.
        if (bit_depth == 16)
            png_set_strip_16(png);
        if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA) {
            kind = color_type == PNG_COLOR_TYPE_GRAY ? "grey" : "grey with alpha";
            png_set_gray_to_rgb(png);
        } else if (color_type == PNG_COLOR_TYPE_RGB_ALPHA) {
            kind = "RGB with alpha";
        }
        if (bit_depth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS))
            png_set_tRNS_to_alpha(png);
        // Adds an opaque fourth byte to pixels that have no alpha; libpng leaves pixels that
        // already carry alpha as they are.
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
        png_read_update_info(png, info);
        picture->rgba.assign(static_cast<size_t>(width) * height * 4, 0);
        rows.resize(height);
        for (png_uint_32 y = 0; y < height; ++y)
            rows[y] = picture->rgba.data() + static_cast<size_t>(y) * width * 4;
        png_read_image(png, rows.data());
    }
    // Reads on to the end chunk, so a file that stops after its last pixel row still counts as cut
    // short.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    note_alpha(picture);
    picture->what = format_text("PNG %ux%u, %s", width, height, kind);
    return true;
}

// --- JPEG --------------------------------------------------------------------

struct JpegFault {
    // Must stay the first member: the callbacks get a pointer to the manager and cast it to the
    // whole JpegFault.
    jpeg_error_mgr manager;
    jmp_buf jump;
    std::string error;
    std::vector<uint8_t> row;  // in memory that a longjmp leaves as it was
};

void jpeg_fault_exit(j_common_ptr info)
{
    auto* fault = reinterpret_cast<JpegFault*>(info->err);
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    fault->error = std::string("the JPEG is damaged: ") + text;
    std::longjmp(fault->jump, 1);
}

// Warnings are faults too: libjpeg-turbo carries on after the data ends
// and fills the rest of the picture with grey.
void jpeg_fault_message(j_common_ptr info, int level)
{
    // libjpeg passes -1 for a warning and 0 or more for trace messages, which are dropped.
    if (level >= 0)
        return;
    auto* fault = reinterpret_cast<JpegFault*>(info->err);
    if (info->err->msg_code == JWRN_JPEG_EOF) {
        fault->error = "the JPEG is cut short";
    } else {
        char text[JMSG_LENGTH_MAX];
        info->err->format_message(info, text);
        fault->error = std::string("the JPEG is damaged: ") + text;
    }
    std::longjmp(fault->jump, 1);
}

bool decode_jpeg(const std::vector<uint8_t>& bytes, InputPicture* picture, std::string* error)
{
    jpeg_decompress_struct info;
    JpegFault fault;
    info.err = jpeg_std_error(&fault.manager);
    fault.manager.error_exit = jpeg_fault_exit;
    fault.manager.emit_message = jpeg_fault_message;
    std::vector<uint8_t>& row = fault.row;
    // The callbacks are in place before this and the first libjpeg call comes after it, so a fault
    // in any of those calls has somewhere to jump to.
    if (setjmp(fault.jump)) {
        jpeg_destroy_decompress(&info);
        *error = fault.error;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    uint64_t full_width = info.image_width, full_height = info.image_height;
    unsigned denominator = 1;
    // Sides are rounded up as libjpeg does when scaling. 8000x6000 is 48,000,000 pixels, too many,
    // so the denominator becomes 2 and 4000x3000 fits. If even 1/8 is too large the loop leaves
    // with 16, which the next test refuses.
    while (denominator <= 8 && ((full_width + denominator - 1) / denominator) *
                                       ((full_height + denominator - 1) / denominator) >
                                   static_cast<uint64_t>(max_input_pixels))
        denominator *= 2;
    if (denominator > 8) {
        jpeg_destroy_decompress(&info);
        *error = too_many_pixels(full_width, full_height) + " (even at 1/8 of its size)";
        return false;
    }
    info.scale_num = 1;
    info.scale_denom = denominator;
    // libjpeg turns YCCK into CMYK but converts neither to RGB, so these two come out as four inks
    // and are mixed in the row loop.
    bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    int width = static_cast<int>(info.output_width), height = static_cast<int>(info.output_height);
    int components = info.output_components;
    picture->width = width;
    picture->height = height;
    // Filling with 255 sets the alpha here; the loop below writes only the three colours.
    picture->rgba.assign(static_cast<size_t>(width) * height * 4, 255);
    row.assign(static_cast<size_t>(width) * components, 0);
    while (info.output_scanline < info.output_height) {
        // Taken before the read, because jpeg_read_scanlines moves output_scanline on.
        int y = static_cast<int>(info.output_scanline);
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        uint8_t* out = &picture->rgba[static_cast<size_t>(y) * width * 4];
        for (int x = 0; x < width; ++x) {
            const uint8_t* in = &row[static_cast<size_t>(x) * components];
            if (cmyk) {
                // Adobe's CMYK JPEGs store the inks inverted.
                for (int c = 0; c < 3; ++c)
                    out[4 * x + c] = static_cast<uint8_t>(in[c] * in[3] / 255);
            } else {
                out[4 * x] = in[0];
                out[4 * x + 1] = in[1];
                out[4 * x + 2] = in[2];
            }
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    picture->what = denominator == 1
                        ? format_text("JPEG %dx%d", width, height)
                        : format_text("JPEG %llux%llu decoded at 1/%u of its size (%dx%d)",
                                      static_cast<unsigned long long>(full_width),
                                      static_cast<unsigned long long>(full_height), denominator, width, height);
    return true;
}

}  // namespace

// Each size is tested before the bytes are looked at, so an empty or very short file is simply
// `other`.
InputFormat input_format_of(const std::vector<uint8_t>& bytes)
{
    static const uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), png_signature, 8) == 0)
        return InputFormat::png;
    if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
        return InputFormat::jpeg;
    return InputFormat::other;
}

// Starts from an empty picture, so nothing of an earlier decode remains. After a failure *picture
// may be partly filled and only *error counts.
bool decode_input_picture(const std::vector<uint8_t>& bytes, InputPicture* picture, std::string* error)
{
    *picture = InputPicture();
    switch (input_format_of(bytes)) {
    case InputFormat::png:
        return decode_png(bytes, picture, error);
    case InputFormat::jpeg:
        return decode_jpeg(bytes, picture, error);
    case InputFormat::other:
        break;
    }
    *error = "neither a PNG nor a JPEG file";
    return false;
}
