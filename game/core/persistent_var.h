#pragma once

#include "game/core/fatal_error.h"
#include "game/core/value_transfer.h"

#include <memory>

// Persistent variables: values that a store loads from and saves to the
// player's save file. An owner holds each one through a StorageValue member
// and binds it to its store, in a fixed order that is the file's layout.
namespace zandor_interactive {

class BinaryStream;
class Storage;

// The view of a variable that its store holds, whatever the value's type.
class NoValueVar
{
public:
    virtual ~NoValueVar() = default;

    // The value becomes its default; nothing is marked for saving.
    virtual void Assign() = 0;
    // Whether the value was reached through Get since the last load or save.
    virtual bool IsSet() const = 0;
    virtual void ClearSet() = 0;
    virtual void Transfer(BinaryStream& stream) = 0;

    Storage* GetStorage() const { return m_storage; }
    // Used by Storage::Bind, and by a store that goes away before its
    // variables.
    void SetStorage(Storage* storage) { m_storage = storage; }

protected:
    // The value was marked for saving after being clean: the store's
    // manager learns that the player's progress changed.
    void NoteMarked();

    Storage* m_storage = nullptr;
};

template <class T> class PersistentVar : public NoValueVar
{
public:
    explicit PersistentVar(const T& defaultValue = T()) : m_value(defaultValue), m_default(defaultValue) {}

    void Assign() override { m_value = m_default; }
    bool IsSet() const override { return m_accessed; }
    void ClearSet() override { m_accessed = false; }
    void Transfer(BinaryStream& stream) override
    {
        TransferValue(stream, m_value);
        if (!stream.IsWriting() && !stream.HasFailed() && m_check != nullptr && !m_check(m_value))
            stream.Fail();
    }

    // What a value read from the file must satisfy, such as a count's bounds;
    // a value that does not damages the file as a short one would.
    using Check = bool (*)(const T&);
    void SetCheck(Check check) { m_check = check; }

    // The value, writable, and marked for saving: a read through Get counts
    // as a change, because the caller may keep the reference and write later.
    T& Get()
    {
        CheckBound();
        if (!m_accessed) {
            m_accessed = true;
            NoteMarked();
        }
        return m_value;
    }
    // The value for reading only; the store stays clean.
    const T& Peek() const
    {
        CheckBound();
        return m_value;
    }
    const T& GetDefault() const { return m_default; }

private:
    void CheckBound() const
    {
        if (m_storage == nullptr)
            FatalError("Can not return value from PersistentVar because this value is not binded to any "
                       "PersistentStorrage!!!");
    }

    bool m_accessed = false;
    Check m_check = nullptr;
    T m_value;
    T m_default;
};

// Owns one variable, value-initialised by default (0, false, empty text or
// container). The variable is shared with the store it is bound to, so the
// store can still save it while the owner's members are being destroyed.
template <class T> class StorageValue
{
public:
    StorageValue() : m_variable(std::make_shared<PersistentVar<T>>()) {}
    virtual ~StorageValue() = default;
    StorageValue(const StorageValue&) = delete;
    StorageValue& operator=(const StorageValue&) = delete;

    std::shared_ptr<NoValueVar> GetVariable() const { return m_variable; }
    PersistentVar<T>* Var() const { return m_variable.get(); }
    PersistentVar<T>* operator->() const { return m_variable.get(); }

protected:
    explicit StorageValue(const T& defaultValue)
        : m_variable(std::make_shared<PersistentVar<T>>(defaultValue))
    {
    }

private:
    std::shared_ptr<PersistentVar<T>> m_variable;
};

// A variable whose default is a constant of its type.
template <class T, T D> class StorageValueDefault : public StorageValue<T>
{
public:
    StorageValueDefault() : StorageValue<T>(D) {}
};

} // namespace zandor_interactive
