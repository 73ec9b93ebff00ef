#pragma once
// Sample lines collected in memory while something fast runs (a satellite pass
// and its status reads), written as one CSV file when it ends, so the fast
// loop never waits for a disk. The file opens with "sep=," so spreadsheet
// programs know the separator.
//
// The object takes no lock: its owner keeps other threads from adding lines
// while it is written or freed.
#include <string>
#include <vector>

namespace zarvik {

class TLogRealTime {
public:
    // The file name is SanitizeFileName(FileName + "____" + DateTimeFileStamp(now)
    // + ".csv"), so wholly upper-case; Header is the first line (an empty one
    // gives an empty first line). The folder is not created here.
    TLogRealTime(const std::string& FileName, const std::string& Header, const std::string& path);

    // Adds LogTimestampPrefix() + "," + S: only formats and appends in memory.
    void AddLogStr(const std::string& S);

    // Writes "sep=," and every line, header first, replacing any file of that
    // name whole or not at all. May be called again; each call rewrites the
    // whole file. A file error is ignored: the earlier file stays as it was and
    // the lines stay in memory.
    void DumpToFile() const;

    const std::string& FileName() const { return FFileName; }
    const std::string& Path() const { return fpath; }
    const std::vector<std::string>& Lines() const { return StringLogs; }
    // Folder and name joined.
    std::string FullPath() const;

private:
    std::string FFileName;
    std::vector<std::string> StringLogs;
    std::string fpath;
};

}  // namespace zarvik
