/*
 * Builds the clients' duplicate dialog, which searches V_CONTACT either by name through
 * nameCondition or by phone through a join on OBJECT_PHONE_RAW. The constructor picks the select
 * and the condition by kind and binds the typed parts and the own id. It also installs a cell-text
 * callback that fills the phone and company columns from each row. "Обновить" takes only a client
 * whose AGENT_ID is the current user and whose TO_AGENT_ID is 0. ChooseContactDuplicate runs the
 * dialog modally and returns its Result.
 */
#include "editing/contacts/ChoiceContactDuplicate.h"

#include "core/data/CurrentUser.h"
#include "core/data/References.h"
#include "core/fieldtexts/FieldRow.h"
#include "core/fieldtexts/FieldTexts.h"
#include "firebird/DataSet.h"
#include "platform/Exceptions.h"

namespace {

// The condition of the clients of that name: all three parts alike, or (with a surname and a
// patronymic) the same first name and patronymic without a surname, or the same first name and
// surname without a patronymic. Only the parts typed are bound.
QString nameCondition(const QString& f, const QString& i, const QString& o) {
    const QString I = QStringLiteral("UPPER(NAME_I)=:NAME_I");
    const QString F = QStringLiteral("UPPER(NAME_F)=:NAME_F");
    const QString O = QStringLiteral("UPPER(NAME_O)=:NAME_O");
    const QString noF = QStringLiteral("UPPER(NAME_F)=''");
    const QString noO = QStringLiteral("UPPER(NAME_O)=''");
    const QString and_ = QStringLiteral(" and ");
    QString c;
    // Without a first name, all three parts must equal the typed ones, empty ones included. With
    // only a first name, the record's surname and patronymic must both be empty. Example:
    // "ИВАНОВ", "ИВАН", "" takes the o.isEmpty() branch, so any Иван Иванов matches whatever his
    // patronymic.
    if (i.isEmpty())
        c = I + and_ + O + and_ + F;
    else if (f.isEmpty() && o.isEmpty())
        c = I + and_ + noF + and_ + noO;
    else if (o.isEmpty())
        c = I + and_ + F;
    else if (f.isEmpty())
        c = I + and_ + O;
    else
        c = QStringLiteral("((") + I + and_ + O + and_ + F + QStringLiteral(") or (") + I + and_ + O + and_ +
            noF + QStringLiteral(") or (") + I + and_ + F + and_ + noO + QStringLiteral("))");
    // Every branch ends with the own-id exclusion, so the record being edited never lists itself.
    return c + QStringLiteral(" and c.ID<>:OWN_ID");
}

// AGENT_ID appears twice: once with the caption "Агент", shown through RefKind::Users, and once
// without a caption. TO_AGENT_ID appears only without a caption, for MayOpenFocused to read.
const std::vector<TFixedListData::TColumn>& contactDuplicateColumns() {
    static const std::vector<TFixedListData::TColumn> list = {
        {"CODE", "Код клиента", 40, 0, "CODE_RAW"},
        {"NAME_AS", "Имя", 170},
        {"COMPANY_STR", "Организация", 120},
        {"PHONES_STR", "Телефоны", 160},
        {"AGENT_ID", "Агент", 80, RefKind::Users},
        {"AGENT_ID", nullptr, 0},
        {"TO_AGENT_ID", nullptr, 0},
    };
    return list;
}

// For a phone search the whole condition, own id included, sits in the JOIN, so the constructor
// passes an empty where. Any other kind throws before the base dialog is built.
QString select(quint8 kind) {
    if (kind == cdByName)
        return QStringLiteral("SELECT * FROM V_CONTACT c");
    if (kind == cdByPhone)
        // The phone is bound, never written into the statement: it may be pasted text.
        return QStringLiteral("SELECT * FROM V_CONTACT c JOIN OBJECT_PHONE_RAW pr ON pr.data_class=11 and "
                              "pr.object_id=c.id and pr.phone=udf_phone_raw(:PHONE) and c.ID<>:OWN_ID");
    throw EInvalidArgument(QStringLiteral("Неизвестный вид поиска клиента: %1").arg(kind));
}

QStringList hints() {
    return {
        QStringLiteral("Для обновления данных существующего клиента выберите его из списка и нажмите кнопку "
                       "[Обновить]"),
        QStringLiteral("Для продолжения ввода нового клиента нажмите кнопку [Продолжить]"),
        QStringLiteral("Чтобы отменить создание нового клиента нажмите кнопку [Отмена]")};
}

} // namespace

// nameCondition uses the texts only to pick a branch by which parts are empty. The values
// themselves are bound after the base is built.
TfmChoiceContactDuplicate::TfmChoiceContactDuplicate(QWidget* owner, quint8 kind, const QStringList& texts,
                                                     qint64 ownId)
    : TfmChoiceDuplicate(owner, DC_CONTACT, select(kind),
                         kind == cdByName ? nameCondition(texts.value(0).toUpper(), texts.value(1).toUpper(),
                                                          texts.value(2).toUpper())
                                          : QString(),
                         contactDuplicateColumns(),
                         QStringLiteral("Клиент с таким ") +
                             (kind == cdByName ? QStringLiteral("именем") : QStringLiteral("телефоном")) +
                             QStringLiteral(" уже существует!"),
                         hints()) {
    setObjectName(QStringLiteral("fmChoiceContactDuplicate"));
    setWindowTitle(QStringLiteral("Выбор клиента"));
    // texts.value(n) gives an empty string for a missing entry, so a shorter list counts as parts
    // left empty.
    fb::DataSet& ds = DataQuery();
    if (kind == cdByName) {
        const QString params[] = {QStringLiteral("NAME_F"), QStringLiteral("NAME_I"),
                                  QStringLiteral("NAME_O")};
        // Only the parts that the condition compares are in the statement.
        for (int n = 0; n < 3; ++n)
            if (ds.hasParam(params[n]))
                ds.setParam(params[n], texts.value(n).toUpper());
    } else {
        // The phone is bound exactly as typed; udf_phone_raw in the statement is applied to it on
        // the server side.
        ds.setParam(QStringLiteral("PHONE"), texts.value(0));
    }
    ds.setParam(QStringLiteral("OWN_ID"), ownId);
    // The callback supplies the text of PHONES_STR and COMPANY_STR for each row. Other fields keep
    // the text they already have.
    ViewData()->OnGetCellText = [](const TFieldRow& row, const QString& field, QString& text) {
        if (field == QLatin1String("PHONES_STR")) {
            text = GetContactPhonesStr(row);
        } else if (field == QLatin1String("COMPANY_STR")) {
            // The company the client is shown with; 0: none.
            const QString company =
                QStringLiteral("COMPANY_%1").arg(row.Int(QStringLiteral("COMPANY_DEFAULT_NUM")));
            // Example: COMPANY_DEFAULT_NUM 2 reads COMPANY_2. A row without that column, 0
            // included, shows an empty company.
            text = row.HasColumn(company) ? row.Text(company) : QString();
        }
    };
    resize(ScaleValue(640), ScaleValue(400));
}

bool TfmChoiceContactDuplicate::MayOpenFocused() {
    // Both checks must hold. A row owned by the user whose TO_AGENT_ID is set is refused with
    // DeniedText.
    return FocusedNumber("AGENT_ID") == CurrentUser().Id && FocusedNumber("TO_AGENT_ID") == 0;
}

QString TfmChoiceContactDuplicate::DeniedText() const {
    return QStringLiteral("Вы не имеете права редактировать выбранного клиента");
}

qint64 ChooseContactDuplicate(QWidget* owner, quint8 kind, const QStringList& texts, qint64 ownId) {
    // The dialog is read after exec returns and before it leaves scope.
    TfmChoiceContactDuplicate dialog(owner, kind, texts, ownId);
    dialog.exec();
    return dialog.Result();
}
