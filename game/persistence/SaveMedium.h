#pragma once
// Where the save store's files are kept. A world uses the file system unless it is given a medium of
// its own: the balance lab's simulated players keep their saves in memory, so that thousands of
// players saving at every credit measure the game and not the file system, and never share a file.
// The store encodes and decodes the same bytes whatever the medium.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace engine {
class World;
}

namespace ZPEngine::Scripts::Managers::Helpers {

enum class ReadStatus {
    Found,
    Missing,     // no folder or no file
    Unreadable,  // there, but it could not be read (`error` says why)
};

class SaveMedium {
public:
    virtual ~SaveMedium() = default;
    // Replaces the file whole, making its folder when there is none; the old content stays whole on
    // failure. False with `error` saying why.
    virtual bool Replace(const std::string& folder, const std::string& path, std::string_view bytes,
                         std::string* error) = 0;
    virtual ReadStatus Read(const std::string& folder, const std::string& path, std::string& bytes,
                            std::string* error) = 0;
    // Renames the file to "<path>.<reason>-..." (a name not taken); the new path, or empty and `error`.
    virtual std::string MoveAside(const std::string& path, std::string_view reason, std::string* error) = 0;
    // Writes `bytes` under "<path>.<reason>-YYYYMMDD-HHMMSS" ("-2", "-3"... when taken), never
    // replacing anything; the new path, or empty and `error`.
    virtual std::string KeepCopyAside(const std::string& path, std::string_view bytes,
                                      std::string_view reason, std::string* error) = 0;
    virtual void Remove(const std::string& path) = 0;
    virtual void RemoveFolder(const std::string& folder) = 0;
};

// The file system (the default of every world).
SaveMedium& DiskSaveMedium();

// Files in memory, for a world that must not touch the disk. Safe to share between threads.
class MemorySaveMedium final : public SaveMedium {
public:
    bool Replace(const std::string& folder, const std::string& path, std::string_view bytes,
                 std::string* error) override;
    ReadStatus Read(const std::string& folder, const std::string& path, std::string& bytes,
                    std::string* error) override;
    std::string MoveAside(const std::string& path, std::string_view reason, std::string* error) override;
    std::string KeepCopyAside(const std::string& path, std::string_view bytes, std::string_view reason,
                              std::string* error) override;
    void Remove(const std::string& path) override;
    void RemoveFolder(const std::string& folder) override;

    // The file's content, or null; and how many times a file was replaced.
    const std::string* Find(const std::string& path) const;
    long Replaces() const;

private:
    std::string FreeName(const std::string& base) const;  // base, or base-2, base-3, ...
    mutable std::mutex mutex_;
    std::map<std::string, std::string, std::less<>> files_;
    long replaces_ = 0;
};

// The medium of the world current on this thread (the disk unless one was chosen for it).
SaveMedium& CurrentSaveMedium();
// Chooses the world's medium from now on; null goes back to the disk. Choose it before the scene
// loads, so the progress is read from where it is written.
void UseSaveMedium(engine::World& world, std::shared_ptr<SaveMedium> medium);

// "<path>.<reason>-YYYYMMDD-HHMMSS" in local time, the name a kept-aside copy starts from.
std::string AsideName(const std::string& path, std::string_view reason);

}  // namespace ZPEngine::Scripts::Managers::Helpers
