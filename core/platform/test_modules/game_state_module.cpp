// A stand-in plug-in module for the game-state tests. It writes what happens
// to it, one line each, to the file named by QL_TEST_MODULE_LOG, naming itself
// by its own file name, so a test can tell copies of it apart.
#include "core/platform/game_state_handler.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string ModuleName()
{
    Dl_info info;
    if (!dladdr(reinterpret_cast<void*>(&ModuleName), &info) || !info.dli_fname)
        return "?";
    const char* slash = std::strrchr(info.dli_fname, '/');
    return slash ? slash + 1 : info.dli_fname;
}

void Note(const std::string& what)
{
    const char* path = std::getenv("QL_TEST_MODULE_LOG");
    if (!path)
        return;
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s %s\n", ModuleName().c_str(), what.c_str());
        std::fclose(file);
    }
}

__attribute__((destructor)) void OnUnload()
{
    Note("unload");
}

class TestHandler : public TGameStateHandler
{
public:
    bool HandleEvent(const char* key, const char* value) override
    {
        Note(std::string("event ") + key + "=" + value);
        return std::strcmp(key, "swallow") == 0;
    }
    const char* GetValue(const char* key, const char* defaultValue) override
    {
        if (std::strcmp(key, "modulename") != 0)
            return defaultValue;
        m_answer = ModuleName();
        return m_answer.c_str();
    }
    bool QueryRestartMode() override
    {
        const bool answer = !m_restartAsked;
        m_restartAsked = true;
        return answer;
    }

private:
    std::string m_answer;
    bool m_restartAsked = false;
};

} // namespace

#define QL_EXPORT extern "C" __attribute__((visibility("default")))

QL_EXPORT TGameStateHandler* CreateHandler()
{
#ifdef QL_MODULE_NULL_HANDLER
    Note("create null");
    return nullptr;
#else
    Note("create");
    return new TestHandler();
#endif
}

#ifndef QL_MODULE_CREATE_ONLY
QL_EXPORT void DestroyHandler(TGameStateHandler* handler)
{
    Note("destroy");
    delete handler;
}
#endif
