#pragma once

#include <QString>

// The version block that the build embeds in each executable (cmake/VersionBlock.cmake),
// read from any executable file by path, so that the updater can read the main program's.
// The texts are kept under the key paths of a Windows version resource.
class TFileVersionInfo {
public:
    // Raises Exception: "File not found: " + name, "Invalid version info record in file " +
    // name (no version block), "Invalid language info in file " + name (no translation).
    void Load(const QString& fileName);

    // The part of FileVersion after its last ".".
    QString BuildNumberText() const;

    // Size in bytes of the version block.
    int Size() const { return m_size; }
    // The first translation entry: language and code page, 4 upper-case hex digits each.
    const QString& LangCharSet() const { return m_langCharSet; }

    // The standard texts; "n/a" for one the block does not carry.
    const QString& CompanyName() const { return m_companyName; }
    const QString& FileDescription() const { return m_fileDescription; }
    const QString& FileVersion() const { return m_fileVersion; }
    const QString& InternalName() const { return m_internalName; }
    const QString& LegalCopyright() const { return m_legalCopyright; }
    const QString& OriginalFilename() const { return m_originalFilename; }
    const QString& ProductName() const { return m_productName; }
    const QString& ProductVersion() const { return m_productVersion; }
    const QString& Comments() const { return m_comments; }

private:
    void clear();

    int m_size = 0;
    QString m_langCharSet;
    QString m_companyName;
    QString m_fileDescription;
    QString m_fileVersion;
    QString m_internalName;
    QString m_legalCopyright;
    QString m_originalFilename;
    QString m_productName;
    QString m_productVersion;
    QString m_comments;
};
