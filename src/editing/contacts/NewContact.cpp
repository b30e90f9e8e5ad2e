/*
 * Builds and runs the new-client dialog. The constructor lays out the status, name and phone
 * controls and binds them to the edit data. installEvents hooks loading, change tracking, the
 * required name, the new-record stamp and posting. Once the record is opened and the window is
 * first activated, the given phones are checked for duplicates. The name is checked for duplicates
 * and against the terrorist list when its edit is left. A duplicate answer sets m_closing, which
 * silences later checks, and cancels the dialog. ShowNewContact reads the outcome back.
 */
#include "editing/contacts/NewContact.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/ReferenceStrings.h"
#include "core/ui/FormManager.h"
#include "editing/contacts/ContactEditorParts.h"
#include "editing/contacts/ContactLists.h"
#include "editing/contacts/DuplicateChecks.h"
#include "editing/contacts/EditContact.h"
#include "editing/contacts/EditContactBase.h"
#include "editing/contacts/TerroristCheck.h"
#include "framework/edit/DVControl.h"
#include "framework/edit/EditDataSet.h"

#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <array>

TNewContactPhones SplitNewContactPhones(const QString& phones) {
    TNewContactPhones result;
    // More than 10 numbers: the first 10 are used.
    const QStringList numbers = phones.split(QStringLiteral(", "), Qt::SkipEmptyParts).mid(0, 10);
    for (const QString& number : numbers) {
        // A number longer than 14 characters tries mobile first. With "111-11-11, +7 (900)
        // 123-45-67", the 9-character number goes to home and the 18-character one to mobile.
        const std::array<QString*, 3> order = number.size() > 14
                                                  ? std::array<QString*, 3>{&result.Mobile, &result.Work, &result.Home}
                                                  : std::array<QString*, 3>{&result.Home, &result.Work, &result.Mobile};
        for (QString* slot : order)
            if (slot->isEmpty()) {
                *slot = number;
                break;
            }
    }
    return result;
}

TfmNewContact::TfmNewContact(QWidget* owner, int sideCode, qint64 statusId, const QString& phones)
    : TEditForm(owner, 0, DC_CONTACT, {Select(), QStringLiteral("CONTACT")},
                TEditFormObject::EditDataOf<TEditDataContact>()),
      m_sideCode(sideCode), m_statusId(statusId), m_phones(phones) {
    setObjectName(QStringLiteral("fmNewContact"));
    setWindowTitle(QStringLiteral("Новый клиент"));
    // The dialog never asks to save: "Отмена" and the close button drop the new row.
    CloseWithoutAsking = true;

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    cbStatus = new QComboBox(this);
    cbStatus->setObjectName(QStringLiteral("cbStatus"));
    form->addRow(QStringLiteral("Статус:"), cbStatus);
    btName = new QPushButton(QStringLiteral("Имя"), this);
    btName->setObjectName(QStringLiteral("btName"));
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setMinimumWidth(ScaleValue(260));
    form->addRow(btName, edName);
    // Every phone edit gets the phone key filter and a duplicate check when it is left.
    const auto phone = [&](const char* name, const char* caption) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        form->addRow(QString::fromUtf8(caption), edit);
        InstallPhoneKeyFilter(edit, true);
        OnLeaving(edit, [this, edit] { PhoneExit(edit); });
        return edit;
    };
    edPHONE_WORK_1 = phone("edPHONE_WORK_1", "Рабочий:");
    edPHONE_HOME_1 = phone("edPHONE_HOME_1", "Домашний:");
    edPHONE_MOBILE_1 = phone("edPHONE_MOBILE_1", "Мобильный:");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btOk = new QPushButton(QStringLiteral("Добавить"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    // Neither button becomes the default when it has focus, so Enter in an edit does not press it.
    btOk->setAutoDefault(false);
    btCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setAutoDefault(false);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);

    connect(edName, &QLineEdit::textChanged, this, [this] { edNameChange(); });
    OnLeaving(edName, [this] { edNameExit(); });
    connect(btName, &QPushButton::clicked, this, [this] { btNameClick(); });
    connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { btCancelClick(); });

    TEditData& data = *EditData();
    // The status has no column name and is required. The name edit is not a field:
    // OnRequiredChecked checks it and OnBeforePost writes it.
    data.AddField(cbStatus, QString(), QStringLiteral("Статус"), {}, true, dcfRequired);
    data.AddField(edPHONE_WORK_1, QStringLiteral("PHONE_WORK_1"), QStringLiteral("Рабочий"));
    data.AddField(edPHONE_HOME_1, QStringLiteral("PHONE_HOME_1"), QStringLiteral("Домашний"));
    data.AddField(edPHONE_MOBILE_1, QStringLiteral("PHONE_MOBILE_1"), QStringLiteral("Мобильный"));
    installEvents();
}

TfmNewContact::~TfmNewContact() = default;

QString TfmNewContact::Select() {
    // The :DATA_CLASS and :ID parameters are left for the record source to set.
    QStringList lines{QStringLiteral("SELECT m.*, CC.CATEGORY_STR, COM1.NAME_AS COMPANY_1_STR, COM2.NAME_AS "
                                     "COMPANY_2_STR, COM3.NAME_AS COMPANY_3_STR, COM4.NAME_AS COMPANY_4_STR, "
                                     "COM5.NAME_AS COMPANY_5_STR, cmnt.have have_comment"),
                      QStringLiteral("FROM CONTACT m"),
                      QStringLiteral("LEFT JOIN GET_CONTACT_CATEGORY(m.ID) CC ON 1=1")};
    for (int i = 1; i <= 5; ++i)
        lines << QStringLiteral("LEFT JOIN COMPANY COM%1 ON COM%1.ID=m.COMPANY_%1_ID").arg(i);
    lines << QStringLiteral("LEFT JOIN HAVE_OBJECT_COMMENT(:DATA_CLASS, m.id) cmnt ON 1=1")
          << QStringLiteral("WHERE m.ID = :ID");
    return lines.join(u'\n');
}

void TfmNewContact::installEvents() {
    TEditData& data = *EditData();
    data.OnBeforeLoad = [this] {
        if (TDVControl* status = EditData()->FindByControl(cbStatus)) {
            // The statuses of the side are filled before each load, and the fill is not counted as
            // a change.
            status->FillLookup(0, quint8(m_sideCode), &TReferenceStrings::FillContactStatuses);
            status->SetModified(false);
        }
        return true;
    };
    // Only the name counts as a change. Typing or the parts dialog sets the flag, and clearing the
    // edit data's modified state clears it.
    data.OnIsModified = [this] { return m_nameModified; };
    data.OnModifiedCleared = [this] { m_nameModified = false; };
    data.OnRequiredChecked = [this] {
        if (edName->text().trimmed().isEmpty())
            EditData()->AddMissingField(edName, btName->text());
    };
    data.OnNewRecord = [this](bool noId) { return StampNewRecord(*EditData(), DataSet(), DC_CONTACT, noId); };
    data.OnBeforePost = [this] {
        try {
            TEditDataSet& ds = DataSet();
            ds.Set(QStringLiteral("LOCAL_CHANGE_TYPE"), 1);
            ds.Set(QStringLiteral("EDIT_DT"), QDateTime::currentDateTime());
            ds.Set(QStringLiteral("EDIT_AGENT_ID"), CurrentUser().Id);
            // The name columns are written only after the name changed; otherwise the new record
            // keeps what it was stamped with.
            if (m_nameModified) {
                ds.Set(QStringLiteral("NAME_F"), m_name.Surname);
                ds.Set(QStringLiteral("NAME_I"), m_name.FirstName);
                ds.Set(QStringLiteral("NAME_O"), m_name.Patronymic);
                ds.Set(QStringLiteral("NAME_AS"), m_nameAs);
            }
            return true;
        } catch (const std::exception& e) {
            WriteErrorLog(e);
            return false;
        }
    };
}

void TfmNewContact::AfterOpenNew() {
    EditData()->SetComboId(cbStatus, m_statusId);
    // When the id is not in the list, currentIndex is -1 and the text stays empty.
    m_statusText = cbStatus->currentIndex() >= 0 ? cbStatus->currentText() : QString();
    const TNewContactPhones phones = SplitNewContactPhones(m_phones);
    edPHONE_WORK_1->setText(phones.Work);
    edPHONE_HOME_1->setText(phones.Home);
    edPHONE_MOBILE_1->setText(phones.Mobile);
}

void TfmNewContact::AfterOpened() {
    m_opened = true;
    checkPhonesOnce();
}

bool TfmNewContact::event(QEvent* e) {
    // Only the first activation counts. checkPhonesOnce also waits for AfterOpened, so whichever
    // of the two comes last starts the check.
    if (e->type() == QEvent::WindowActivate && !m_activated) {
        m_activated = true;
        checkPhonesOnce();
    }
    return TEditForm::event(e);
}

void TfmNewContact::checkPhonesOnce() {
    // Runs once per dialog, and only for a new record.
    if (!m_opened || !m_activated || m_phonesChecked || !IsNewRecord())
        return;
    m_phonesChecked = true;
    // Once the activation is over, as a message the dialog posts itself.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The phones are checked in turn. When one answer closes the dialog, the rest are
            // skipped.
            for (QLineEdit* edit : {edPHONE_WORK_1, edPHONE_HOME_1, edPHONE_MOBILE_1}) {
                PhoneExit(edit);
                if (m_closing)
                    return;
            }
        },
        Qt::QueuedConnection);
}

// 0 means nothing was chosen and the dialog stays. A positive id is remembered and opened in its
// own edit form, and any negative answer closes without one. m_closing is set before the cancel so
// that edits left while closing check nothing.
bool TfmNewContact::handleDuplicate(qint64 answer) {
    if (answer == 0)
        return false;
    m_closing = true;
    if (answer > 0) {
        m_existingId = answer;
        if (TFormManager* manager = TFormManager::instance())
            manager->OpenEditForm(parentWidget(), DC_CONTACT, answer, false);
    }
    CancelLater();
    return true;
}

void TfmNewContact::edNameChange() {
    m_name = SplitFullName(edName->text());
    m_nameAs = edName->text();
    m_nameModified = true;
}

void TfmNewContact::edNameExit() {
    if (m_closing)
        return;
    // A duplicate that closes the dialog skips the terrorist check.
    if (handleDuplicate(CheckContactNameDuplicate(this, UpdateTransaction(), IsNewRecord(), edName->text(),
                                                  m_name.Surname, m_name.FirstName, m_name.Patronymic, ObjectId())))
        return;
    // The list is searched only with two or more name parts. The texts are the parts and the whole
    // typed name.
    if (CountNameParts(m_name) >= 2)
        CheckTerroristList(this, UpdateTransaction(), tsPersonName,
                           {m_name.Surname, m_name.FirstName, m_name.Patronymic, m_nameAs});
}

void TfmNewContact::btNameClick() {
    if (!AskNameParts(this, m_name, m_nameAs))
        return;
    {
        // Blocked so that setting the text does not run edNameChange, which would split it again
        // over the parts just chosen.
        const QSignalBlocker quiet(edName);
        edName->setText(m_nameAs);
    }
    m_nameModified = true;
    edName->setFocus();
}

void TfmNewContact::PhoneExit(QLineEdit* edit) {
    if (m_closing)
        return;
    handleDuplicate(CheckContactPhoneDuplicate(this, UpdateTransaction(), IsNewRecord(), edit->text(), ObjectId()));
}

void TfmNewContact::takeStatus() {
    m_statusId = EditData()->GetComboId(cbStatus);
    m_statusText = cbStatus->currentText();
}

void TfmNewContact::btOkClick() {
    // A failed save keeps the dialog open. The status is read back only after the save succeeds.
    if (m_closing || !Save())
        return;
    takeStatus();
    accept();
}

void TfmNewContact::btCancelClick() {
    // reject then closes without offering to save.
    CloseWithoutAsking = true;
    reject();
}

qint64 ShowNewContact(QWidget* owner, int sideCode, qint64& statusId, const QString& phones, QString& statusText) {
    // If the dialog is deleted during exec, the pointer becomes null and 0 is returned.
    QPointer<TfmNewContact> dialog = new TfmNewContact(owner, sideCode, statusId, phones);
    const int result = dialog->exec();
    qint64 id = 0;
    if (dialog) {
        // A dialog closed any other way gives the chosen duplicate's id, or 0. With 0, statusId
        // and statusText are left as they were handed in.
        id = result == QDialog::Accepted ? dialog->ObjectId() : dialog->ExistingId();
        if (id != 0) {
            statusId = dialog->StatusId();
            statusText = dialog->StatusText();
        }
        delete dialog;
    }
    return id;
}
