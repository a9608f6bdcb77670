/*
 * Plays Ogg Vorbis data through vorbisfile, which reads its input by way of four callbacks. One
 * set of callbacks works on an open TFile, the other on a MemoryImage holding the compressed file.
 * Open picks the set, hands the source over to the decoder and notes the layout and length; Read
 * then turns byte positions into 16-bit PCM, seeking only when the position asked for is not where
 * the last read stopped. The builder at the end opens a source and may wrap it in one held decoded
 * in memory.
 */
#include "core/assets/ogg_data_source.h"

#include "core/assets/memory_data_source.h"
#include "core/platform/file.h"
#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace QL50 {
namespace {

// Sounds shorter than this are decoded whole when asked for in memory.
constexpr double kDecodeWholeBelowSeconds = 2.0;

// The decoder's view of a file of the file layer.
size_t ReadFile(void* destination, size_t size, size_t count, void* source)
{
    if (size == 0 || count == 0) {
        return 0;
    }
    auto* file = static_cast<TFile*>(source);
    // Capped at the largest multiple of size that an unsigned can hold, so the cast below loses
    // nothing and the request stays in whole items.
    const size_t wanted = std::min<size_t>(size * count, UINT_MAX / size * size);
    const unsigned got = FileRead(file, destination, static_cast<unsigned>(wanted));
    const size_t partial = got % size;
    if (partial != 0) {
        // Steps back over an incomplete last item so that the next read starts on it: with size 4
        // and 10 bytes got, it goes back 2 and reports 2 items.
        FileSeek(file, -static_cast<long>(partial), kSeekCurrent);
    }
    return got / size;
}

int SeekFile(void* source, ogg_int64_t offset, int whence)
{
    const int origin = SeekOriginFromC(whence);
    // Refused before the cast to long, which would change an offset that does not fit where long
    // has 32 bits.
    if (origin < 0 || offset < LONG_MIN || offset > LONG_MAX) {
        return -1;
    }
    FileSeek(static_cast<TFile*>(source), static_cast<long>(offset), origin);
    return 0;
}

int CloseFile(void* source)
{
    FileClose(static_cast<TFile*>(source));
    return 0;
}

long TellFile(void* source)
{
    return FileTell(static_cast<TFile*>(source));
}

// A compressed copy of the whole file, read by the decoder.
struct MemoryImage
{
    std::vector<uint8_t> bytes;
    // Stays within 0 and bytes.size(): SeekImage clamps it and ReadImage moves it only by what it
    // copied. The subtraction in ReadImage relies on this, being unsigned.
    size_t position = 0;
};

size_t ReadImage(void* destination, size_t size, size_t count, void* source)
{
    auto* image = static_cast<MemoryImage*>(source);
    const size_t copied = std::min(size * count, image->bytes.size() - image->position);
    if (copied == 0) {
        return 0;
    }
    std::memcpy(destination, image->bytes.data() + image->position, copied);
    image->position += copied;
    // A byte count, which is also the item count because vorbisfile reads with an item size of 1.
    return copied;
}

int SeekImage(void* source, ogg_int64_t offset, int whence)
{
    auto* image = static_cast<MemoryImage*>(source);
    const ogg_int64_t size = static_cast<ogg_int64_t>(image->bytes.size());
    ogg_int64_t target;
    switch (whence) {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = static_cast<ogg_int64_t>(image->position) + offset;
        break;
    case SEEK_END:
        target = size + offset;
        break;
    default:
        return -1;
    }
    // A target outside the image lands on its nearest end instead of failing; seeking to 500 in a
    // 300-byte image gives 300, where the next read returns 0.
    image->position = static_cast<size_t>(std::clamp<ogg_int64_t>(target, 0, size));
    return 0;
}

int CloseImage(void* source)
{
    // The decoder owns the image once it is open, so this is where ReadWholeFile's allocation
    // ends.
    delete static_cast<MemoryImage*>(source);
    return 0;
}

long TellImage(void* source)
{
    return static_cast<long>(static_cast<MemoryImage*>(source)->position);
}

// The order is fixed by ov_callbacks: read, seek, close, tell.
const ov_callbacks kFileCallbacks = {ReadFile, SeekFile, CloseFile, TellFile};
const ov_callbacks kImageCallbacks = {ReadImage, SeekImage, CloseImage, TellImage};

// Takes over the file and closes it; the caller gets the image and must see that CloseImage runs
// on it. An empty file gives an empty image, which the decoder then refuses in Open.
MemoryImage* ReadWholeFile(TFile* file)
{
    auto* image = new MemoryImage;
    FileSeek(file, 0, kSeekEnd);
    const long size = FileTell(file);
    FileSeek(file, 0, kSeekStart);
    if (size > 0) {
        image->bytes.resize(static_cast<size_t>(size));
        // The second resize cuts the buffer to what was really read, so a short read leaves no
        // zero bytes at the end.
        image->bytes.resize(FileRead(file, image->bytes.data(), static_cast<unsigned>(size)));
    }
    FileClose(file);
    return image;
}

} // namespace

TOggDataSource::TOggDataSource() = default;

TOggDataSource::~TOggDataSource()
{
    if (m_decoder) {
        // Also calls the close callback, which closes the file or deletes the image.
        ov_clear(m_decoder.get());
    }
}

bool TOggDataSource::Open(const str& name, bool streamed)
{
    TFile* file = FileOpen(name.c_str(), kFileRead);
    if (!file) {
        file = FileOpen((name + ".ogg").c_str(), kFileRead);
    }
    if (!file) {
        return false;
    }

    auto decoder = std::make_unique<OggVorbis_File>();
    std::memset(decoder.get(), 0, sizeof(OggVorbis_File));
    void* source = file;
    ov_callbacks callbacks = kFileCallbacks;
    if (!streamed) {
        source = ReadWholeFile(file);
        callbacks = kImageCallbacks;
    }
    // A refused stream leaves its source to the caller.
    if (ov_open_callbacks(source, decoder.get(), nullptr, 0, callbacks) < 0) {
        LogLine(Format("OGG file could not be opened"));
        callbacks.close_func(source);
        return false;
    }

    // A stream without a usable layout cannot be played either.
    const vorbis_info* info = ov_info(decoder.get(), -1);
    const ogg_int64_t frames = ov_pcm_total(decoder.get(), -1);
    if (!info || info->channels < 1 || info->rate < 1 || frames < 0) {
        LogLine(Format("OGG file could not be opened"));
        // From here on the decoder owns the source, so ov_clear closes it; calling close_func as
        // above would close it twice.
        ov_clear(decoder.get());
        return false;
    }
    m_sampleRate = static_cast<uint32_t>(info->rate);
    m_channels = static_cast<uint32_t>(info->channels);
    m_duration = ov_time_total(decoder.get(), -1);
    // Two bytes per sample: 44100 stereo frames make 44100 * 2 * 2 = 176400 bytes.
    m_totalBytes = static_cast<uint64_t>(frames) * m_channels * 2;
    // If this seek fails the source still opens, and the first Read tries to seek again.
    m_positionKnown = ov_pcm_seek(decoder.get(), 0) == 0;
    m_position = 0;
    m_decoder = std::move(decoder);
    m_name = name;
    return true;
}

uint32_t TOggDataSource::Read(uint8_t* destination, uint32_t position, uint32_t count)
{
    if (!m_decoder) {
        return 0;
    }
    if (!m_positionKnown || position != m_position) {
        // A byte position becomes a frame number: byte 8000 of a stereo sound is frame 8000 / 4 =
        // 2000.
        m_positionKnown = ov_pcm_seek(m_decoder.get(), position / (m_channels * 2)) == 0;
        if (!m_positionKnown) {
            // A seek past the end is refused by the decoder and ends here. The position stays
            // unknown, so the next Read seeks whatever position it asks for.
            return 0;
        }
        m_position = position;
    }
    // The length comes from the last page's granule position, which a damaged
    // stream may understate; the source never delivers past the length it
    // reported, so no caller has to clamp.
    if (position >= m_totalBytes) {
        return 0;
    }
    // At byte 176300 of 176400, a request for 4000 becomes one for 100.
    count = static_cast<uint32_t>(std::min<uint64_t>(count, m_totalBytes - position));

    uint32_t delivered = 0;
    while (delivered < count) {
        int bitstream = 0;
        const int wanted = static_cast<int>(std::min<uint32_t>(count - delivered, INT_MAX));
        // Asks for little-endian (0), 2-byte (2), signed (1) samples, matching the size that
        // m_totalBytes assumes. One call may return fewer bytes than wanted, hence the loop.
        const long got = ov_read(m_decoder.get(), reinterpret_cast<char*>(destination + delivered), wanted, 0,
                                 2, 1, &bitstream);
        if (got == 0) {
            break;
        }
        // The decoder resynchronises after a gap in the stream by itself.
        if (got == OV_HOLE) {
            continue;
        }
        if (got < 0) {
            // Logged once per source, as later reads may well meet the same damage again. What was
            // decoded before it is still delivered.
            if (!m_damageLogged) {
                m_damageLogged = true;
                LogLine(Format("OGG file is damaged, its sound ends early: %s (%d)", m_name,
                               static_cast<int>(got)));
            }
            break;
        }
        delivered += static_cast<uint32_t>(got);
    }
    m_position += delivered;
    return delivered;
}

std::shared_ptr<TSoundDataSource> TOggDataSourceBuilder::Build(const str& path, bool streamed)
{
    auto source = std::make_shared<TOggDataSource>();
    if (!source->Open(path, streamed)) {
        return nullptr;
    }
    if (streamed) {
        return source;
    }
    // The comparison is strict, so a sound of exactly 2 s stays compressed unless the setting is
    // on. Streamed sounds have already returned and never reach the setting.
    if (source->GetDuration() < kDecodeWholeBelowSeconds || GetSettingBool("keepogguncompressed")) {
        return std::make_shared<TMemDataSource>(source);
    }
    return source;
}

TOggDataSourceBuilder& GetOggDataSourceBuilder()
{
    static TOggDataSourceBuilder builder;
    return builder;
}

} // namespace QL50
