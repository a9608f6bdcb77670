#pragma once

#include "core/renderer/surface_image.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace QL50 {

// The PNG images a start decodes before its first frame are, at the next
// start, decoded beside it: on threads of their own while the window and
// the device are made, before anything asks for them. The list is kept in a
// file of the user's; what a start decoded before its first frame becomes
// the list for the next. An image asked for while it is decoded waits for
// it; one not yet begun is left to the asker. What nobody took by the first
// frame is let go.
class TImagePrefetch
{
public:
    // The most files a list names, and the most bytes of pixels held.
    static constexpr size_t kMostFiles = 64;
    static constexpr size_t kMostBytes = size_t(96) << 20;

    static TImagePrefetch& Instance();

    ~TImagePrefetch();

    // Reads the list (missing or unreadable: none) and starts decoding it;
    // from now until Finish the PNG files decoded are noted.
    void Start(const std::string& listFile);

    // The image of the file (an engine path) when it was decoded ahead:
    // waits for a decode in progress. False when it was not, or failed: the
    // caller decodes it itself.
    bool Take(const std::string& file, TDecodedImage* image, int* hasAlpha);

    // A PNG file decoded for a surface.
    void Note(const std::string& file);

    // The first frame is on show: stops decoding, lets go of what was not
    // taken, and writes the files noted as the next start's list where it
    // differs from this one's.
    void Finish();

    // Waits until every file listed is decoded or left.
    void WaitUntilDecoded();

    // The files the list named, in order.
    std::vector<std::string> Listed() const;

private:
    struct Entry
    {
        std::string file;
        enum class State
        {
            kWaiting,
            kDecoding,
            kDone,
            kLeft, // to the caller, or failed
        } state = State::kWaiting;
        TDecodedImage image;
        int hasAlpha = 0;
    };

    void Decode();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::thread> m_threads;
    // Shared, so that a taker waiting on one keeps it when the list goes.
    std::vector<std::shared_ptr<Entry>> m_entries;
    std::vector<std::string> m_listed;
    std::vector<std::string> m_noted;
    std::string m_listFile;
    size_t m_bytes = 0;
    bool m_recording = false;
    bool m_stopping = false;
};

// Decodes a PNG file (an engine path) into engine pixels, with whether it
// has alpha; ahead of time when it was.
bool DecodePngFile(const char* file, TDecodedImage* image, int* hasAlpha);

} // namespace QL50
