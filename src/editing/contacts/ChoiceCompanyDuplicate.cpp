/*
 * Builds the companies' duplicate dialog on TfmChoiceDuplicate. condition() turns the names typed
 * into the WHERE part, and the constructor binds those names, upper-cased, and the record's own id
 * to it. MayOpenFocused lets "Обновить" take only a company whose AGENT_ID is the current user.
 * ChooseCompanyDuplicate runs the dialog modally and returns its Result.
 */
#include "editing/contacts/ChoiceCompanyDuplicate.h"

#include "core/data/CurrentUser.h"
#include "firebird/DataSet.h"

namespace {

// The parameter of each of the new company's names, in the order full, short, display name.
const QString kParams[] = {QStringLiteral("FULL_NAME"), QStringLiteral("NAME"), QStringLiteral("NAME_AS")};

// Any typed name against every name of the others; without a name nothing is a candidate.
QString condition(const QStringList& names) {
    // Example: full name "Альфа" with empty short and display names gives one part, so :FULL_NAME
    // is compared with all three name columns. All three empty gives "(1=0) and c.ID<>:OWN_ID",
    // which matches no row.
    QStringList parts;
    for (int n = 0; n < 3; ++n)
        if (!names.value(n).isEmpty())
            parts << QStringLiteral("UPPER(FULL_NAME)=:%1 or UPPER(NAME)=:%1 or UPPER(NAME_AS)=:%1")
                         .arg(kParams[n]);
    // c.ID<>:OWN_ID keeps the record being edited out of its own duplicates.
    return u'(' + (parts.isEmpty() ? QStringLiteral("1=0") : parts.join(QStringLiteral(" or "))) +
           QStringLiteral(") and c.ID<>:OWN_ID");
}

// AGENT_ID has no caption and width 0. It is in the list so that MayOpenFocused can read the owner
// of the focused row.
const std::vector<TFixedListData::TColumn>& companyDuplicateColumns() {
    static const std::vector<TFixedListData::TColumn> list = {
        {"NAME_AS", "Показывать как", 150},
        {"FULL_NAME", "Полное наименование", 160},
        {"NAME", "Краткое наименование", 160},
        {"BUSINESS_TYPE", "Вид деятельности", 100},
        {"AGENT_ID", nullptr, 0},
    };
    return list;
}

} // namespace

TfmChoiceCompanyDuplicate::TfmChoiceCompanyDuplicate(QWidget* owner, const QString& fullName,
                                                     const QString& shortName, const QString& displayName,
                                                     qint64 ownId)
    : TfmChoiceDuplicate(
          owner, DC_COMPANY, QStringLiteral("SELECT * FROM COMPANY c"),
          condition({fullName, shortName, displayName}), companyDuplicateColumns(),
          QStringLiteral("Организация с таким наименованием уже существует"),
          {QStringLiteral(
               "Для обновления данных существующей организации выберите ее из списка и нажмите кнопку "
               "[Обновить]"),
           QStringLiteral("Для продолжения ввода новой организации нажмите кнопку [Продолжить]"),
           QStringLiteral("Чтобы отменить создание новой организации нажмите кнопку [Отмена]")}) {
    setObjectName(QStringLiteral("fmChoiceCompanyDuplicate"));
    setWindowTitle(QStringLiteral("Выбор контакта"));
    // The base constructor has already built the dataset from condition(), so the parameters can
    // be bound here, before the first show loads the list.
    fb::DataSet& ds = DataQuery();
    const QString names[] = {fullName, shortName, displayName};
    // A name left empty has no parameter in the statement, so hasParam guards each setParam.
    // Upper-casing matches the UPPER() on the column side.
    for (int n = 0; n < 3; ++n)
        if (ds.hasParam(kParams[n]))
            ds.setParam(kParams[n], names[n].toUpper());
    ds.setParam(QStringLiteral("OWN_ID"), ownId);
    resize(ScaleValue(640), ScaleValue(400));
}

bool TfmChoiceCompanyDuplicate::MayOpenFocused() {
    return FocusedNumber("AGENT_ID") == CurrentUser().Id;
}

QString TfmChoiceCompanyDuplicate::DeniedText() const {
    return QStringLiteral("Вы не имеете права редактировать выбранную организацию");
}

qint64 ChooseCompanyDuplicate(QWidget* owner, const QString& fullName, const QString& shortName,
                              const QString& displayName, qint64 ownId) {
    // The dialog lives on the stack, so Result is read after exec returns and before the dialog is
    // destroyed.
    TfmChoiceCompanyDuplicate dialog(owner, fullName, shortName, displayName, ownId);
    dialog.exec();
    return dialog.Result();
}
