#include "host/audio/output.h"

#include <SDL.h>

namespace host::audio {
namespace {

// About 23 ms a pull: short enough for the cursors to move smoothly, long
// enough not to wake the device thread too often.
constexpr Uint16 kPullFrames = 1024;

void SetError(Error* error, unsigned code, const char* what)
{
    if (error) {
        error->code = code;
        error->text = std::string(what) + ": " + SDL_GetError();
    }
}

} // namespace

std::unique_ptr<Output> Output::Open(Error* error)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        SetError(error, kErrorNoDriver, "no audio driver");
        return nullptr;
    }
    std::unique_ptr<Output> output(new Output());
    SDL_AudioSpec wanted = {};
    wanted.freq = kOutputRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = kOutputChannels;
    wanted.samples = kPullFrames;
    wanted.callback = &Output::Pull;
    wanted.userdata = &output->m_mixer;
    SDL_AudioSpec obtained = {};
    // No changes allowed: SDL converts to whatever the hardware wants.
    output->m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (output->m_device == 0) {
        SetError(error, kErrorDeviceRefused, "the default output did not open");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    SDL_PauseAudioDevice(output->m_device, 0);
    return output;
}

std::future<Output::Opened> Output::OpenBeside()
{
    return std::async(std::launch::async, [] {
        Opened opened;
        opened.output = Open(&opened.error);
        // What SDL keeps for this thread (its error text) ends with it.
        SDL_TLSCleanup();
        return opened;
    });
}

Output::~Output()
{
    if (m_device != 0) {
        SDL_CloseAudioDevice(m_device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

std::unique_ptr<Buffer> Output::CreateBuffer(const Format& format, uint32_t bytes, Error* error)
{
    return m_mixer.CreateBuffer(format, bytes, error);
}

void Output::Pull(void* mixer, uint8_t* stream, int length)
{
    static_cast<Mixer*>(mixer)->Mix(reinterpret_cast<int16_t*>(stream), length / (kOutputChannels * 2));
}

} // namespace host::audio
