#include "host/os/instance_records.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

using namespace host::os;

namespace {

volatile std::sig_atomic_t g_asked = 0;

void OnAsked(int)
{
    g_asked = 1;
}

// A copy that records itself, tells the parent through the pipe, and ends
// when it is asked to (or after 10 s).
pid_t StartCopy(const std::string& name)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        struct sigaction action = {};
        action.sa_handler = &OnAsked;
        sigaction(SIGUSR1, &action, nullptr);
        InstanceRecord record;
        const char ok = record.Add(name) ? '1' : '0';
        (void)!write(ready[1], &ok, 1);
        for (int i = 0; i < 1000 && !g_asked; ++i)
            usleep(10000);
        record.Remove();
        _exit(g_asked ? 0 : 3);
    }
    close(ready[1]);
    char ok = 0;
    (void)!read(ready[0], &ok, 1);
    close(ready[0]);
    return ok == '1' ? child : -1;
}

} // namespace

TEST(InstanceRecords, ANewcomerEndsEveryRunningCopyAndDropsStaleRecords)
{
    const std::string name = "ql_instances_test_" + std::to_string(getpid());
    const pid_t first = StartCopy(name);
    const pid_t second = StartCopy(name);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    // A record left by a copy that was killed: nobody holds it.
    const std::string stale = InstanceRecordFolder(name) + "/999999";
    std::ofstream(stale) << "";

    InstanceRecord mine;
    ASSERT_TRUE(mine.Add(name));
    const auto start = std::chrono::steady_clock::now();
    // The wait ends once both copies have gone, well before its limit,
    // however slowly a loaded machine lets them go.
    EXPECT_EQ(AskRecordedInstancesToQuit(name, 6000), 2);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
    for (pid_t child : {first, second}) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    struct stat info;
    EXPECT_NE(stat(stale.c_str(), &info), 0);
    EXPECT_EQ(AskRecordedInstancesToQuit(name, 2000), 0);
    mine.Remove();
    rmdir(InstanceRecordFolder(name).c_str());
}

TEST(InstanceRecords, NamesOutsideTheLockFolderAreRefused)
{
    InstanceRecord record;
    EXPECT_FALSE(record.Add("../x"));
    EXPECT_FALSE(record.Add(""));
    EXPECT_EQ(AskRecordedInstancesToQuit("..", 10), 0);
}
