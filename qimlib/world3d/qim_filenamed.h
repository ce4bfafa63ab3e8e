#pragma once
// CFileNamed: base for objects that remember the file they came from.

#include <string>

class CFileNamed {
public:
    CFileNamed() = default;
    explicit CFileNamed(std::string fileName) : fileName_(std::move(fileName)) {}
    virtual ~CFileNamed() = default;

    const std::string &GetFileName() const { return fileName_; }
    void SetFileName(const std::string &fileName) { fileName_ = fileName; }

private:
    std::string fileName_ = "undefined_filename";
};
