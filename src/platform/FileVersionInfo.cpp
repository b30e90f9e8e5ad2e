/*
 * Reads the version block embedded in an ELF executable's ".dv_version" section into
 * TFileVersionInfo. readVersionSection checks the ELF magic and byte order and picks the 32- or
 * 64-bit layout; readElfSection walks the section headers, matching names through the section name
 * table. parseBlock turns the block's null-separated texts into a key-value map, and Load takes
 * the first translation and reads the standard texts under its prefix. Each failure along the way
 * yields nothing, which Load turns into an Exception.
 */
#include "platform/FileVersionInfo.h"

#include "platform/Exceptions.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSysInfo>

#include <elf.h>

#include <cstring>
#include <optional>

namespace {

const char kSectionName[] = ".dv_version";
const char kBlockHeader[] = "DVVERSIONINFO1";
const QString kTranslationKey = QStringLiteral("\\VarFileInfo\\Translation");
// A version block is a few hundred bytes; anything far larger is not ours.
constexpr quint64 kMaxBlockSize = 64 * 1024;

bool readAt(QFile& file, quint64 offset, void* into, quint64 size) {
    // The wrap test comes first, so that a huge offset from a damaged header cannot pass the size
    // check; a short read also fails.
    if (offset + size < offset || offset + size > quint64(file.size()))
        return false;
    return file.seek(qint64(offset)) && file.read(static_cast<char*>(into), qint64(size)) == qint64(size);
}

// The bytes of the named section of an ELF file of the given class, or nothing.
template <typename Ehdr, typename Shdr>
std::optional<QByteArray> readElfSection(QFile& file, const char* wanted) {
    Ehdr eh {};
    // e_shoff 0 means there is no section table; a header size other than the struct's would make
    // indexing by sizeof(Shdr) read wrong places.
    if (!readAt(file, 0, &eh, sizeof eh) || eh.e_shoff == 0 || eh.e_shentsize != sizeof(Shdr))
        return std::nullopt;
    auto section = [&](quint64 index) -> std::optional<Shdr> {
        Shdr sh {};
        if (!readAt(file, quint64(eh.e_shoff) + index * sizeof(Shdr), &sh, sizeof sh))
            return std::nullopt;
        return sh;
    };
    // Files with very many sections keep the true counts in section 0.
    quint64 count = eh.e_shnum;
    quint64 namesIndex = eh.e_shstrndx;
    if (count == 0 || namesIndex == SHN_XINDEX) {
        const auto first = section(0);
        if (!first)
            return std::nullopt;
        if (count == 0)
            count = first->sh_size;
        if (namesIndex == SHN_XINDEX)
            namesIndex = first->sh_link;
    }
    if (namesIndex >= count)
        return std::nullopt;
    const auto namesSection = section(namesIndex);
    // A name table of the NOBITS type has no bytes in the file; one above 16 MiB is refused rather
    // than allocated.
    if (!namesSection || namesSection->sh_type == SHT_NOBITS || namesSection->sh_size > 16 * 1024 * 1024)
        return std::nullopt;
    QByteArray names(qsizetype(namesSection->sh_size), '\0');
    if (!readAt(file, namesSection->sh_offset, names.data(), names.size()))
        return std::nullopt;

    const qsizetype wantedSize = qsizetype(std::strlen(wanted));
    // Section 0 is the null entry and never carries a name.
    for (quint64 i = 1; i < count; ++i) {
        const auto sh = section(i);
        if (!sh)
            return std::nullopt;
        const qsizetype at = qsizetype(sh->sh_name);
        // Comparing wantedSize+1 bytes includes the terminating null, so ".dv_version2" does not
        // match; with 20 name bytes, at 9 and wantedSize 11, the null would lie at index 20,
        // outside the table, so it is skipped.
        if (at < 0 || at + wantedSize >= names.size() || std::memcmp(names.constData() + at, wanted, wantedSize + 1) != 0)
            continue;
        // The first section with the name decides: one that is empty, has no file bytes or exceeds
        // kMaxBlockSize fails the search instead of letting it go on.
        if (sh->sh_type == SHT_NOBITS || sh->sh_size == 0 || sh->sh_size > kMaxBlockSize)
            return std::nullopt;
        QByteArray data(qsizetype(sh->sh_size), '\0');
        if (!readAt(file, sh->sh_offset, data.data(), data.size()))
            return std::nullopt;
        return data;
    }
    return std::nullopt;
}

std::optional<QByteArray> readVersionSection(QFile& file) {
    unsigned char ident[EI_NIDENT] {};
    if (!readAt(file, 0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
        return std::nullopt;
    // The headers are read as this machine lays them out.
    const unsigned char nativeData = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? ELFDATA2LSB : ELFDATA2MSB;
    // A file of the other byte order is refused, since its headers would be read wrongly.
    if (ident[EI_DATA] != nativeData)
        return std::nullopt;
    if (ident[EI_CLASS] == ELFCLASS64)
        return readElfSection<Elf64_Ehdr, Elf64_Shdr>(file, kSectionName);
    if (ident[EI_CLASS] == ELFCLASS32)
        return readElfSection<Elf32_Ehdr, Elf32_Shdr>(file, kSectionName);
    return std::nullopt;
}

// The "key=value" texts of a block, or nothing when the block is not one.
std::optional<QHash<QString, QString>> parseBlock(const QByteArray& block) {
    // "DVVERSIONINFO1\0A=1\0\0" splits into the header, "A=1" and two empty texts; the first empty
    // text ends the list.
    const QList<QByteArray> texts = block.split('\0');
    if (texts.isEmpty() || texts.first() != kBlockHeader)
        return std::nullopt;
    QHash<QString, QString> values;
    for (qsizetype i = 1; i < texts.size() && !texts[i].isEmpty(); ++i) {
        const QString text = QString::fromUtf8(texts[i]);
        const qsizetype eq = text.indexOf(u'=');
        // A text with no "=" or an empty key makes the whole block invalid; only the first "="
        // splits, and a repeated key keeps its last value.
        if (eq <= 0)
            return std::nullopt;
        values.insert(text.left(eq), text.mid(eq + 1));
    }
    return values;
}

// The first translation entry as its key ("041904E3"), empty when there is none.
QString firstTranslation(const QString& table) {
    const QString entry = table.section(u' ', 0, 0, QString::SectionSkipEmpty);
    if (entry.size() != 8)
        return {};
    bool langOk = false, pageOk = false;
    const uint lang = entry.left(4).toUInt(&langOk, 16);
    const uint page = entry.mid(4).toUInt(&pageOk, 16);
    if (!langOk || !pageOk)
        return {};
    // Rebuilt from the parsed numbers as four zero-padded upper-case hexadecimal digits each, so
    // "041904e3" becomes "041904E3".
    return QStringLiteral("%1%2").arg(lang, 4, 16, QLatin1Char('0')).arg(page, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

void TFileVersionInfo::clear() {
    *this = TFileVersionInfo();
}

void TFileVersionInfo::Load(const QString& fileName) {
    // Cleared first so that a failed Load leaves no values from an earlier file.
    clear();
    if (!QFileInfo(fileName).isFile())
        throw Exception(QStringLiteral("File not found: ") + fileName);

    QFile file(fileName);
    std::optional<QByteArray> block;
    // A file that cannot be opened leaves no block and so ends in "Invalid version info record",
    // not "File not found".
    if (file.open(QIODevice::ReadOnly))
        block = readVersionSection(file);
    const auto values = block ? parseBlock(*block) : std::nullopt;
    if (!values)
        throw Exception(QStringLiteral("Invalid version info record in file ") + fileName);
    m_size = int(block->size());

    m_langCharSet = firstTranslation(values->value(kTranslationKey));
    if (m_langCharSet.isEmpty())
        throw Exception(QStringLiteral("Invalid language info in file ") + fileName);

    const QString prefix = QStringLiteral("\\StringFileInfo\\") + m_langCharSet + u'\\';
    auto text = [&](const char* name) {
        // A text the block does not carry under this translation becomes "n/a".
        return values->value(prefix + QLatin1String(name), QStringLiteral("n/a"));
    };
    m_companyName = text("CompanyName");
    m_fileDescription = text("FileDescription");
    m_fileVersion = text("FileVersion");
    m_internalName = text("InternalName");
    m_legalCopyright = text("LegalCopyright");
    m_originalFilename = text("OriginalFilename");
    m_productName = text("ProductName");
    m_productVersion = text("ProductVersion");
    m_comments = text("Comments");
}

QString TFileVersionInfo::BuildNumberText() const {
    return m_fileVersion.mid(m_fileVersion.lastIndexOf(u'.') + 1);
}
