/*
 * Reads and writes JPEG files through libjpeg, with 4-byte blue, green, red, unused pixels on the
 * caller's side. LoadJpegImage and SaveJpegImage open the file, keep the state of the call in one
 * heap struct, install the error hooks and call setjmp before they run Decode or Encode. Those two
 * plug file callbacks into the library and move one row at a time. A library error logs its text
 * and jumps back to the setjmp, after which success and failure share the same cleanup.
 */
#include "core/platform/file.h"
#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/renderer/image_decoder.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>

namespace QL50 {
namespace {

constexpr size_t kJpegIoBytes = 4096;
// Bounds the library's own work arrays while decoding; the pixel buffer comes from new and is not
// counted.
constexpr long kJpegMemoryLimit = 16777216;
// More pixels per byte of file than the tightest real JPEG holds (a flat
// progressive image nears 512): such a header lies about the data, and
// decoding it would allocate by the header and fill it with padding.
constexpr uint64_t kJpegMaxPixelsPerByte = 1000;

// The error manager of one call: library errors log and jump back to it.
struct JpegErrors
{
    // Must stay the first member: JpegErrorExit casts the library's manager pointer back to
    // JpegErrors. FileSource and FileDestination rely on the same layout.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void JpegOutputMessage(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX] = {};
    info->err->format_message(info, text);
    // The text goes through "%s" so that a percent sign in it is not read as a format.
    LogLine(Format("%s", text));
}

// The library expects this hook not to return. longjmp runs no destructors, so the code between
// setjmp and a library call must not hold objects that need them.
[[noreturn]] void JpegErrorExit(j_common_ptr info)
{
    info->err->output_message(info);
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

void InstallErrors(JpegErrors& errors)
{
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JpegErrorExit;
    errors.manager.output_message = JpegOutputMessage;
}

struct FileSource
{
    jpeg_source_mgr manager;
    TFile* file;
    bool started;
    JOCTET buffer[kJpegIoBytes];
};

void InitSource(j_decompress_ptr info)
{
    reinterpret_cast<FileSource*>(info->src)->started = false;
}

// Refills the whole buffer. An empty file is an error, but one that ends early gets a warning and
// a made-up end marker, so the decoder finishes with the rows it has and the load still succeeds.
boolean FillInputBuffer(j_decompress_ptr info)
{
    // Static because the library goes on reading these bytes after the function returns.
    static const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};
    auto* source = reinterpret_cast<FileSource*>(info->src);
    unsigned count = FileRead(source->file, source->buffer, kJpegIoBytes);
    if (count == 0) {
        if (!source->started)
            ERREXIT(info, JERR_INPUT_EMPTY);
        WARNMS(info, JWRN_JPEG_EOF);
        source->manager.next_input_byte = kEndOfImage;
        source->manager.bytes_in_buffer = 2;
        return TRUE;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = count;
    source->started = true;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count)
{
    auto* source = &info->src[0];
    // With 3000 bytes buffered and 5000 to skip, 2000 remain after the first pass; a full refill
    // of 4096 then ends the loop, and the pointer moves on by 2000, leaving 2096. Past the end of
    // the file each refill yields 2 bytes, so the loop still ends.
    while (count > static_cast<long>(source->bytes_in_buffer)) {
        count -= static_cast<long>(source->bytes_in_buffer);
        source->fill_input_buffer(info);
    }
    if (count > 0) {
        source->next_input_byte += count;
        source->bytes_in_buffer -= static_cast<size_t>(count);
    }
}

// Nothing to do, as LoadJpegImage closes the file on success and failure alike; the library still
// needs a function to call.
void TermSource(j_decompress_ptr)
{
}

struct FileDestination
{
    jpeg_destination_mgr manager;
    TFile* file;
    JOCTET buffer[kJpegIoBytes];
};

void InitDestination(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<FileDestination*>(info->dest);
    destination->manager.next_output_byte = destination->buffer;
    destination->manager.free_in_buffer = kJpegIoBytes;
}

boolean EmptyOutputBuffer(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<FileDestination*>(info->dest);
    // Writes the full buffer size without consulting free_in_buffer, which the library need not
    // have brought up to date when it calls this.
    if (FileWrite(destination->file, destination->buffer, kJpegIoBytes) != kJpegIoBytes)
        ERREXIT(info, JERR_FILE_WRITE);
    destination->manager.next_output_byte = destination->buffer;
    destination->manager.free_in_buffer = kJpegIoBytes;
    return TRUE;
}

void TermDestination(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<FileDestination*>(info->dest);
    // The part of the last buffer in use: with 96 bytes free, 4000 are written. A count of 0
    // writes nothing.
    const unsigned count = static_cast<unsigned>(kJpegIoBytes - destination->manager.free_in_buffer);
    if (count > 0 && FileWrite(destination->file, destination->buffer, count) != count)
        ERREXIT(info, JERR_FILE_WRITE);
}

// State of one read that the error path must release.
struct JpegRead
{
    JpegErrors errors;
    jpeg_decompress_struct info;
    FileSource source;
    unsigned char* pixels = nullptr;
};

// Runs inside LoadJpegImage's setjmp and has no failure result: each refusal jumps out. Width and
// height are written before the rows are decoded, so a late error can leave them set although the
// load returns false.
void Decode(JpegRead& read, const char* path, int* width, int* height)
{
    jpeg_decompress_struct& info = read.info;
    info.mem->max_memory_to_use = kJpegMemoryLimit;
    read.source.manager.init_source = InitSource;
    read.source.manager.fill_input_buffer = FillInputBuffer;
    read.source.manager.skip_input_data = SkipInputData;
    read.source.manager.resync_to_restart = jpeg_resync_to_restart;
    read.source.manager.term_source = TermSource;
    // An empty buffer makes the first read call FillInputBuffer.
    read.source.manager.bytes_in_buffer = 0;
    read.source.manager.next_input_byte = nullptr;
    info.src = &read.source.manager;
    jpeg_read_header(&info, TRUE);

    // The 4-byte output converts only YCbCr and grey; the library would
    // take RGB files too, but they stay refused like CMYK and YCCK.
    if (info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_GRAYSCALE)
        ERREXIT(&info, JERR_CONVERSION_NOTIMPL);
    size_t bytes = 0;
    if (!ImageByteCount(info.image_width, info.image_height, &bytes))
        ERREXIT1(&info, JERR_IMAGE_TOO_BIG, kMaxImageSide);
    const uint64_t fileBytes = read.source.file->GetSize();
    // A 2000-byte file may declare up to 2,000,000 pixels: 1400 x 1400 passes, 1500 x 1500 is
    // refused. The product is taken in 64 bits so that it cannot wrap.
    if (uint64_t{info.image_width} * info.image_height > kJpegMaxPixelsPerByte * fileBytes) {
        LogLine(Format("JPEG %s declares %u x %u pixels in %u bytes: refused", path,
                       unsigned(info.image_width), unsigned(info.image_height), unsigned(fileBytes)));
        std::longjmp(read.errors.jump, 1);
    }
    info.out_color_space = JCS_EXT_BGRX;
    // Kept in the read state at once, so that an error during decoding still finds the buffer and
    // frees it.
    read.pixels = new unsigned char[bytes];
    *width = static_cast<int>(info.image_width);
    *height = static_cast<int>(info.image_height);

    jpeg_start_decompress(&info);
    const size_t rowBytes = size_t{info.output_width} * 4u;
    // The library advances output_scanline itself. FillInputBuffer never asks it to suspend, so
    // each call delivers a row.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = read.pixels + info.output_scanline * rowBytes;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
}

struct JpegWrite
{
    JpegErrors errors;
    jpeg_compress_struct info;
    FileDestination destination;
};

void Encode(JpegWrite& write, float quality, int width, int height, int pitch, const void* pixels)
{
    jpeg_compress_struct& info = write.info;
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX;
    // The defaults depend on in_color_space, so it is set first; they also reset the quality, so
    // jpeg_set_quality has to follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, JpegQualityPercent(quality), TRUE);
    write.destination.manager.init_destination = InitDestination;
    write.destination.manager.empty_output_buffer = EmptyOutputBuffer;
    write.destination.manager.term_destination = TermDestination;
    info.dest = &write.destination.manager;

    jpeg_start_compress(&info, TRUE);
    const auto* base = static_cast<const unsigned char*>(pixels);
    while (info.next_scanline < info.image_height) {
        // pitch is the distance in bytes between row starts: with 512, row 3 starts at byte 1536.
        // The signed product keeps a negative pitch meaningful. The cast only suits the library's
        // signature, which reads the row without changing it.
        JSAMPROW row = const_cast<unsigned char*>(base + static_cast<ptrdiff_t>(info.next_scanline) * pitch);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
}

} // namespace

// Turns a 0 to 1 quality into percent, cutting off the fraction: 0.75 gives 75. Values beyond the
// range pass through, and jpeg_set_quality clamps them to 1 to 100.
int JpegQualityPercent(float quality)
{
    return static_cast<int>(quality * 100.0f);
}

// On success the caller owns *pixels and releases it with FreeJpegPixels; on failure *pixels is
// not written.
bool LoadJpegImage(const char* path, void** pixels, int* width, int* height)
{
    auto* read = new JpegRead();
    read->source.file = path ? FileOpen(path, kFileRead) : nullptr;
    if (!read->source.file) {
        delete read;
        return false;
    }
    InstallErrors(read->errors);
    // Has to precede jpeg_create_decompress, which already reports its errors through this
    // pointer.
    read->info.err = &read->errors.manager;
    // Volatile because it changes after setjmp: a plain local would have no defined value after a
    // jump.
    volatile bool ok = false;
    if (setjmp(read->errors.jump) == 0) {
        jpeg_create_decompress(&read->info);
        Decode(*read, path, width, height);
        *pixels = read->pixels;
        // Ownership has passed to the caller, so the shared cleanup below must find null here.
        read->pixels = nullptr;
        ok = true;
    }
    jpeg_destroy_decompress(&read->info);
    FileClose(read->source.file);
    FreeJpegPixels(read->pixels);
    delete read;
    return ok;
}

void FreeJpegPixels(void* pixels)
{
    delete[] static_cast<unsigned char*>(pixels);
}

bool SaveJpegImage(const char* path, float quality, int width, int height, int pitch, const void* pixels)
{
    // Rejecting sizes of zero or less also protects the casts in Encode, where -1 would become a
    // huge unsigned width.
    if (!path || !pixels || width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide)
        return false;
    auto* write = new JpegWrite();
    write->destination.file = FileOpen(path, kFileWrite);
    if (!write->destination.file) {
        delete write;
        return false;
    }
    InstallErrors(write->errors);
    write->info.err = &write->errors.manager;
    volatile bool ok = false;
    if (setjmp(write->errors.jump) == 0) {
        jpeg_create_compress(&write->info);
        Encode(*write, quality, width, height, pitch, pixels);
        ok = true;
    }
    jpeg_destroy_compress(&write->info);
    FileClose(write->destination.file);
    delete write;
    return ok;
}

} // namespace QL50
