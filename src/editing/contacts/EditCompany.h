#pragma once

#include "editing/contacts/ContactEditorParts.h"
#include "editing/contacts/EditContactBase.h"

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeView;
class TCompanyContactList;
class TContactPhoto;
class TObjectFileDVC;
class TekCheckedComboBox;

// The edit window of a company (data class 13): its names, business types and sub-types, ways to
// reach it, registration and bank details, its logo, document files and the list of its
// employees. While a new company is typed its names are looked up among the agency's companies;
// the names are looked up in the terrorist list.
class TfmEditCompany : public TEditFormContactBase {
    Q_OBJECT
public:
    TfmEditCompany(TFormManager* manager, bool takeOver, quint8 sourceByte, qint64 id, qint64 cloneSourceId);
    ~TfmEditCompany() override;

    static QString Select();
    static const std::vector<TBindingRow>& LeftBindings();
    static const std::vector<TBindingRow>& RightBindings();
    // The longest comment kept.
    static constexpr int kNoteMaxLength = 100000;

    // Leaving one of the three names.
    void edFULL_NAMEExit(QLineEdit* edit);
    void cbBUSINESS_TYPE_IDSChange();
    void edEMailDblClick();
    void edWebDblClick();

    QLineEdit* edFULL_NAME = nullptr;
    QLineEdit* edNAME = nullptr;
    QLineEdit* edNAME_AS = nullptr;
    TekCheckedComboBox* cbBUSINESS_TYPE_IDS = nullptr;
    TekCheckedComboBox* cbBUSINESS_SUBTYPE_IDS = nullptr;
    QLineEdit* edPHONE = nullptr;
    QLineEdit* edFAX = nullptr;
    QLineEdit* edEMAIL = nullptr;
    QLineEdit* edWEB = nullptr;
    QPlainTextEdit* edNOTE = nullptr;
    QLabel* imLogo = nullptr;
    QTreeView* gdLawDocFiles = nullptr;
    QPushButton* btAddLawDocFile = nullptr;
    QPushButton* btDeleteLawDocFile = nullptr;
    QTreeView* gdContacts = nullptr;

    TContactPhoto* Logo() const { return m_logo.get(); }
    TCompanyContactList* ContactList() const { return m_contacts; }
    TObjectFileDVC* Files() const { return m_files; }

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    void installEvents();
    bool afterLoad();
    bool beforePost();
    void refillSubtypes();

    QHash<QString, TBoundWidgets> m_left;
    QHash<QString, TBoundWidgets> m_right;
    std::unique_ptr<TContactPhoto> m_logo;
    TObjectFileDVC* m_files = nullptr;
    TCompanyContactList* m_contacts = nullptr;
};

// The company editor for the window manager (id 0: a new company).
TEditFormBase* CreateEditCompanyForm(TFormManager& manager, bool takeOver, quint8 sourceByte, qint64 cloneSourceId,
                                     qint64 id);
// The company editor shown modally over the chooser: the company's id once saved (an existing
// company's id also unsaved), 0 for a new company never saved.
qint64 EditCompanyModal(QWidget* chooser, qint64 id);
