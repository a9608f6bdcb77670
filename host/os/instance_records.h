#pragma once

#include <string>

namespace host::os {

// Records of the running copies of a program, so that a newcomer can ask
// every one of them to make way. Each copy keeps a file named by its process
// id in a folder of the lock folder and holds an exclusive lock on it while
// it lives; a file nobody holds is a stale record of a copy that ended.
class InstanceRecord
{
public:
    InstanceRecord() = default;
    ~InstanceRecord() { Remove(); }

    InstanceRecord(const InstanceRecord&) = delete;
    InstanceRecord& operator=(const InstanceRecord&) = delete;

    // Records this process under the name (one file name); false when the
    // record cannot be made.
    bool Add(const std::string& name);
    void Remove();

private:
    int m_file = -1;
    std::string m_path;
};

// Sends SIGUSR1 to every live copy recorded under the name other than this
// process, drops stale records, and waits until the signalled copies have
// ended or the wait is over. Returns how many copies were signalled.
int AskRecordedInstancesToQuit(const std::string& name, int waitMilliseconds);

// The folder the records of that name go to.
std::string InstanceRecordFolder(const std::string& name);

} // namespace host::os
