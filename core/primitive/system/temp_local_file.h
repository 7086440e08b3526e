#ifndef DOVETEL_CORE_PRIMITIVE_SYSTEM_TEMP_LOCAL_FILE_H
#define DOVETEL_CORE_PRIMITIVE_SYSTEM_TEMP_LOCAL_FILE_H

// Temporary files in a folder private to the current user, each process's
// in a folder of its own named by its pid. A file made by createByPattern
// exists (empty) from the start and is removed with its owner, or by
// SIGTERM, SIGINT and SIGHUP once startTemporaries ran; the folders of
// processes that ended otherwise are removed by the next startTemporaries.
// A process holds a shared flock on its folder while it lives, so a run in
// another pid namespace sharing the folder never takes it for a leftover.

#include "core/error/object/error.h"
#include "core/primitive/system/local_path.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace primitive {

class TempLocalFile;
typedef boost::shared_ptr<TempLocalFile> TempLocalFileSPtr;

// The system temporary folder: the one the environment names (TMPDIR first)
// when it is a directory, else /tmp; qv::systemError when neither is.
qv::ECode systemTempDirectory(std::string& dir);

// The per-user temporary folder "<system temp dir>/dovetel-<uid>", made with
// mode 0700 when missing. qv::inaccessible when it is not a directory owned by the current
// user or when group or others have any access to it; qv::systemError on a system failure.
qv::ECode privateTempDirectory(std::string& dir);

// Removes from the private folder the folders of processes that no longer
// exist here and whose lock no process holds (a folder that cannot be
// locked stays). Fails as privateTempDirectory does, or with
// qv::systemError when the folder cannot be listed.
qv::ECode removeLeftoverTemporaries();

// Before a run makes temporary files: removeLeftoverTemporaries, then the
// signals remove this process's files (removeOnSignals).
qv::ECode startTemporaries();
// After the run: removes this process's folder when it is empty.
void endTemporaries();

class TempLocalFilePartial {
public:
    class Builder;

    static const std::uint32_t bitmask_localPath = 0x1u;

    const LocalPathSPtr& localPath() const { return localPath_; }
    bool exist_localPath() const { return (hasBits_ & bitmask_localPath) != 0; }

protected:
    std::uint32_t hasBits_ = 0;
    LocalPathSPtr localPath_;
};

class TempLocalFile : public TempLocalFilePartial {
public:
    TempLocalFile() = default;
    TempLocalFile(const TempLocalFile&) = delete;
    TempLocalFile& operator=(const TempLocalFile&) = delete;
    // Removes the file when this object created it; never fails.
    virtual ~TempLocalFile();

    // Creates a new empty file (mode 0600) in this process's temporary folder,
    // named after the pattern with every '%' replaced by a random lower-case
    // hexadecimal digit; a name in use is never reused. qv::invalidArgument for a pattern that
    // is not a plain file name, qv::alreadyExists when no free name was found, qv::inaccessible and qv::systemError
    // as for privateTempDirectory, qv::systemError when the file cannot be created.
    static qv::ECode createByPattern(const std::string& pattern, TempLocalFileSPtr& result);

private:
    bool created_ = false; // only files made by createByPattern are removed
    int removalSlot_ = -1;  // entry in the table of files removed on signals
};

class TempLocalFilePartial::Builder {
public:
    // Starts on a new object with no field set; such an object removes nothing.
    Builder();
    // Starts on the given object and owns it; null gives an empty builder.
    explicit Builder(TempLocalFile* object);
    // Deletes an object that was never handed out.
    ~Builder();
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    Builder& set_localPath(LocalPathSPtr localPath);
    LocalPathSPtr* mutable_localPath();

    // Hands the object out and leaves the builder empty.
    TempLocalFileSPtr finalize();

private:
    std::unique_ptr<TempLocalFile> object_;
};

} // namespace primitive

#endif
