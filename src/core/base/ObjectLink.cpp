/*
 * Builds and reads "dv:" record links. Parse checks the scheme, StripScheme drops "dv:", an
 * optional "//" and one trailing "/", and ParseTarget splits the rest at its single "=" into a
 * class code ending in ".id" and a nonzero id. The DataClasses table-name mapping converts between
 * the class code and the data class in both directions. RegisterLinkHandler hands the "dv" scheme
 * to the platform layer and turns its two failure results into exceptions.
 */
#include "core/base/ObjectLink.h"

#include "core/base/TextUtils.h"
#include "platform/Exceptions.h"
#include "platform/UrlScheme.h"

QString MakeObjectLink(DataClass dataClass, qint64 id) {
    const QString table = DataClassToTableName(dataClass);
    if (table.isEmpty())
        throw Exception(QStringLiteral("Неверное значение DataClass (%1).").arg(int(dataClass)));
    // ParseTarget upper-cases the class code before the lookup, so the lowered table name reads
    // back to the same class.
    return QStringLiteral("dv://") + table.toLower() + QStringLiteral(".id=") + QString::number(id);
}

bool TDVLinkParser::IsLink(const QString& text) {
    return text.left(3).toLower() == u"dv:";
}

void TDVLinkParser::Parse(const QString& text, DataClass& dataClass, qint64& id) {
    // The outputs are zeroed before any check, so after an exception the caller's variables hold
    // 0.
    dataClass = 0;
    id = 0;
    if (!IsLink(text))
        throw Exception(QStringLiteral("Параметр '%1' не является DV-ссылкой.").arg(text));
    ParseTarget(StripScheme(text), dataClass, id);
}

QString TDVLinkParser::StripScheme(const QString& text) {
    QString target = text.mid(3);
    if (target.startsWith(QStringLiteral("//")))
        target.remove(0, 2);
    if (target.endsWith(u'/'))
        target.chop(1);
    return target;
}

void TDVLinkParser::ParseTarget(const QString& target, DataClass& dataClass, qint64& id) {
    dataClass = 0;
    id = 0;
    // Exactly one "=" is required, so "flat.id=5=6" and a text with no "=" both fail before any
    // splitting.
    if (target.count(u'=') != 1)
        throw Exception(QStringLiteral("Неверный формат DV-ссылки (%1).").arg(target));
    const qsizetype eq = target.indexOf(u'=');
    const QString left = TrimBlanks(target.left(eq));
    const QString right = TrimBlanks(target.mid(eq + 1));

    const QString classCode = ExtractClassCode(left);
    const DataClass dc = TableNameToDataClass(classCode.toUpper());
    if (dc == 0)
        throw Exception(QStringLiteral("Класс объекта не определен (%1).").arg(classCode));

    bool ok = false;
    // A non-numeric id and an explicit 0 end in the same error below, so any nonzero 64-bit
    // integer, negative ones too, is accepted.
    qint64 value = right.toLongLong(&ok);
    if (!ok)
        value = 0;
    if (value == 0)
        throw Exception(QStringLiteral("Id объекта не определен (%1).").arg(right));
    dataClass = dc;
    id = value;
}

QString TDVLinkParser::ExtractClassCode(const QString& leftPart) {
    // The comparison ignores case, so "flat.ID" also yields "flat"; the blanks around it were
    // trimmed by the caller.
    if (leftPart.right(3).toLower() != u".id")
        throw Exception(QStringLiteral("Неверный параметр DV-ссылки (%1).").arg(leftPart));
    return leftPart.chopped(3);
}

void RegisterLinkHandler(const QString& executablePath) {
    using platform::SchemeRegistration;
    switch (platform::RegisterUrlSchemeHandler(QStringLiteral("dv"), QStringLiteral("dorvanta-dv"),
                                               QStringLiteral("Дорванта"), executablePath)) {
    // Both results leave a handler in place, so nothing is raised.
    case SchemeRegistration::Written:
    case SchemeRegistration::Existing:
        return;
    case SchemeRegistration::NoFolder:
        throw Exception(QStringLiteral("Не удалось открыть ключ обработчика dv-ссылок в реестре."));
    case SchemeRegistration::WriteError:
        throw Exception(QStringLiteral("Cannot write the handler of dv links for ") + executablePath);
    }
}
