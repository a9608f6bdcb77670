/*
 * Decodes listed PNG files on up to three worker threads and hands each result to the first asker.
 * Entries move from waiting to decoding to done or left, and one mutex guards them together with
 * the byte count and both name lists. DecodePngFile ties the parts together: it notes the name,
 * tries to take a result made ahead, and otherwise decodes on the calling thread. Start opens a
 * round and Finish closes it, joining the workers before the entries go and the new list is
 * written.
 */
#include "core/renderer/image_prefetch.h"

#include "core/renderer/png_file.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace QL50 {
namespace {

constexpr int kThreads = 3;

// A failed load stops at the && and adopts nothing; otherwise the pixels are handed over along
// with FreePngPixels, the function that matches their loader.
bool DecodeNow(const char* file, TDecodedImage* image, int* hasAlpha)
{
    void* pixels = nullptr;
    int width = 0, height = 0;
    return LoadPngImage(file, &pixels, &width, &height, hasAlpha) &&
           AdoptDecodedPixels(pixels, width, height, FreePngPixels, image);
}

std::vector<std::string> ReadList(const std::string& listFile)
{
    std::vector<std::string> files;
    std::ifstream in(listFile);
    for (std::string line; files.size() < TImagePrefetch::kMostFiles && std::getline(in, line);) {
        // Skipped lines do not count towards the limit: 70 lines of which 10 are repeats still
        // give 60 files. The longest name kept has 1023 characters.
        if (!line.empty() && line.size() < 1024 && std::find(files.begin(), files.end(), line) == files.end())
            files.push_back(line);
    }
    return files;
}

} // namespace

TImagePrefetch& TImagePrefetch::Instance()
{
    static TImagePrefetch prefetch;
    return prefetch;
}

TImagePrefetch::~TImagePrefetch()
{
    {
        // The lock is released before the joins, because a worker needs the mutex to store its
        // result and see the flag.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    for (std::thread& thread : m_threads)
        thread.join();
}

void TImagePrefetch::Start(const std::string& listFile)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A second Start within a round does nothing. Finish clears m_recording and empties m_threads,
    // which lets a later round begin.
    if (m_recording || !m_threads.empty())
        return;
    m_listFile = listFile;
    m_listed = ReadList(listFile);
    m_noted.clear();
    m_entries.clear();
    m_bytes = 0;
    m_stopping = false;
    m_recording = true;
    for (const std::string& file : m_listed) {
        m_entries.push_back(std::make_shared<Entry>());
        m_entries.back()->file = file;
    }
    // One listed file gets one thread and an empty list none. The workers block on the mutex until
    // Start returns, so they find the list complete.
    const int threads = std::min<int>(kThreads, int(m_entries.size()));
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back(&TImagePrefetch::Decode, this);
}

void TImagePrefetch::Decode()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        auto next = std::find_if(m_entries.begin(), m_entries.end(), [](const std::shared_ptr<Entry>& entry) {
            return entry->state == Entry::State::kWaiting;
        });
        if (next == m_entries.end())
            return;
        const std::shared_ptr<Entry> taken = *next;
        Entry& entry = *taken;
        // Set before the mutex is released: other workers then pass this entry by, and Take waits
        // for it instead of decoding the file twice.
        entry.state = Entry::State::kDecoding;
        lock.unlock();
        TDecodedImage image;
        int hasAlpha = 0;
        const bool decoded = DecodeNow(entry.file.c_str(), &image, &hasAlpha);
        lock.lock();
        // Four bytes a pixel, counted against kMostBytes. A 4096 x 4096 image takes 64 MiB, so a
        // second one does not fit in the 96 MiB while the first is still held: it is dropped and
        // left to its asker.
        const size_t bytes = size_t(image.width) * image.height * 4u;
        if (decoded && !m_stopping && m_bytes + bytes <= kMostBytes) {
            m_bytes += bytes;
            entry.image = std::move(image);
            entry.hasAlpha = hasAlpha;
            entry.state = Entry::State::kDone;
        } else {
            entry.state = Entry::State::kLeft;
        }
        // Wakes everyone, since takers of different files and WaitUntilDecoded share this one
        // condition variable.
        m_changed.notify_all();
    }
}

bool TImagePrefetch::Take(const std::string& file, TDecodedImage* image, int* hasAlpha)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    auto found = std::find_if(m_entries.begin(), m_entries.end(),
                              [&](const std::shared_ptr<Entry>& e) { return e->file == file; });
    if (found == m_entries.end())
        return false;
    const std::shared_ptr<Entry> entry = *found;
    if (entry->state == Entry::State::kWaiting) {
        // Claimed under the lock, so no worker picks the file up while the caller decodes it.
        entry->state = Entry::State::kLeft;
        return false;
    }
    m_changed.wait(lock, [&] { return entry->state != Entry::State::kDecoding; });
    // Also reached when two callers waited for the same entry: the first moved the image out and
    // marked it left, so the second decodes for itself.
    if (entry->state != Entry::State::kDone)
        return false;
    m_bytes -= size_t(entry->image.width) * entry->image.height * 4u;
    *image = std::move(entry->image);
    if (hasAlpha)
        *hasAlpha = entry->hasAlpha;
    entry->state = Entry::State::kLeft;
    return true;
}

void TImagePrefetch::Note(const std::string& file)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_recording && m_noted.size() < kMostFiles &&
        std::find(m_noted.begin(), m_noted.end(), file) == m_noted.end())
        m_noted.push_back(file);
}

void TImagePrefetch::Finish()
{
    std::vector<std::thread> threads;
    std::vector<std::string> noted;
    std::string listFile;
    bool write = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_recording)
            return;
        m_recording = false;
        m_stopping = true;
        // Swapped out so that the joins can run without the mutex, which a worker still needs
        // after its decode.
        threads.swap(m_threads);
        noted = m_noted;
        listFile = m_listFile;
        // Order counts in this comparison, so the same files asked for in another order are
        // written anew.
        write = !listFile.empty() && noted != m_listed;
    }
    for (std::thread& thread : threads)
        thread.join();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.clear();
        m_bytes = 0;
    }
    if (!write)
        return;
    // Written beside the list and renamed only after a good flush, so a failed write leaves the
    // old list as it was. The inner scope closes the stream before the rename.
    const std::string part = listFile + ".part";
    {
        std::ofstream out(part, std::ios::trunc);
        for (const std::string& file : noted)
            out << file << '\n';
        if (!out.flush()) {
            std::remove(part.c_str());
            return;
        }
    }
    if (std::rename(part.c_str(), listFile.c_str()) != 0)
        std::remove(part.c_str());
}

void TImagePrefetch::WaitUntilDecoded()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] {
        return std::none_of(m_entries.begin(), m_entries.end(), [](const std::shared_ptr<Entry>& entry) {
            return entry->state == Entry::State::kWaiting || entry->state == Entry::State::kDecoding;
        });
    });
}

std::vector<std::string> TImagePrefetch::Listed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_listed;
}

bool DecodePngFile(const char* file, TDecodedImage* image, int* hasAlpha)
{
    TImagePrefetch& prefetch = TImagePrefetch::Instance();
    // Noted before Take, whatever the outcome. If only files decoded here were noted, those served
    // ahead would drop out of the next list.
    prefetch.Note(file);
    return prefetch.Take(file, image, hasAlpha) || DecodeNow(file, image, hasAlpha);
}

} // namespace QL50
