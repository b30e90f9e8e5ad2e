#pragma once

#include "editing/contacts/ContactEditorParts.h"
#include "editing/contacts/EditContactBase.h"
#include "editing/contacts/NameParts.h"

#include <array>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QTreeView;
class TContactDemandList;
class TContactObjectList;
class TContactPhoto;
class TFieldGroupParam;
class TObjectFileDVC;
class TObjectWebLinkDVC;
class TekCheckedComboBox;

// The edit window of a client (data class 11): his name typed in one edit and split into its
// parts, up to five companies with the post held at each, phones, e-mails, addresses, passport,
// the agents who may open him, his photo, files, links, and the offers and demands he is linked
// to. While a new client is typed, his name and phones are looked up among the agency's clients
// and the name and passport in the terrorist list.
class TfmEditContact : public TEditFormContactBase {
    Q_OBJECT
public:
    TfmEditContact(TFormManager* manager, bool takeOver, quint8 sourceByte, qint64 id, qint64 cloneSourceId);
    ~TfmEditContact() override;

    static QString Select();
    // The bound fields of the left and the right panel.
    static const std::vector<TBindingRow>& LeftBindings();
    static const std::vector<TBindingRow>& RightBindings();

    const TNameParts& NameParts() const { return m_name; }
    const QString& DisplayName() const { return m_nameAs; }
    qint64 CompanyId(int slot) const { return m_companies[size_t(slot - 1)]; }

    // The handlers of the window's controls.
    void edNameChange();
    void edNameExit();
    void btNameClick();
    void PhoneExit(QLineEdit* edit);
    void edPASSPORT_SERExit();
    void edPASSPORT_NUMExit();
    void btCompanyClick();
    void laCompanyClick();
    void btCompany_DeleteClick();
    void edEMailDblClick();
    void edWebDblClick();
    void cbACCESS_AGENT_IDSClick();

    QLineEdit* edName = nullptr;
    QPushButton* btName = nullptr;
    QLabel* laCompany = nullptr;
    QToolButton* btCompany = nullptr;
    QToolButton* btCompany_Delete = nullptr;
    QLineEdit* edCOMPANY_POST = nullptr;
    QLineEdit* edPHONE_WORK = nullptr;
    QLineEdit* edPHONE_HOME = nullptr;
    QLineEdit* edPHONE_MOBILE = nullptr;
    QLineEdit* edPHONE_FAX = nullptr;
    QLineEdit* edEMAIL = nullptr;
    QLineEdit* edWEB = nullptr;
    QLineEdit* edPASSPORT_SER = nullptr;
    QLineEdit* edPASSPORT_NUM = nullptr;
    TekCheckedComboBox* cbACCESS_AGENT_IDS = nullptr;
    QListWidget* lbCategories = nullptr;
    QLabel* imPhoto = nullptr;
    QTreeView* gdFiles = nullptr;
    QPushButton* btAddFile = nullptr;
    QPushButton* btDeleteFile = nullptr;
    QTreeView* gdWebLinks = nullptr;
    QPushButton* btAddLink = nullptr;
    QPushButton* btEditLink = nullptr;
    QPushButton* btDeleteLink = nullptr;
    QTreeView* gdObjects = nullptr;
    QTreeView* gdDemands = nullptr;

    TContactPhoto* Photo() const { return m_photo.get(); }
    TContactObjectList* ObjectList() const { return m_objects; }
    TContactDemandList* DemandList() const { return m_demands; }
    TObjectFileDVC* Files() const { return m_files; }

protected:
    void FormCreate() override;
    void FormShow() override;
    // The name, not the passport series that comes first in the window's order.
    QWidget* FirstField() const override { return edName; }

private:
    void installEvents();
    bool afterLoad();
    bool beforePost();
    TFieldGroupParam* companyGroup() const;
    TFieldGroupParam* postGroup() const;
    void updateAllAgentsItem();
    void runTerroristCheck(quint8 kind, const QStringList& texts);

    QHash<QString, TBoundWidgets> m_left;
    QHash<QString, TBoundWidgets> m_right;
    std::unique_ptr<TContactPhoto> m_photo;
    TObjectFileDVC* m_files = nullptr;
    TObjectWebLinkDVC* m_links = nullptr;
    TContactObjectList* m_objects = nullptr;
    TContactDemandList* m_demands = nullptr;
    TNameParts m_name;
    QString m_nameAs;
    QString m_code;
    std::array<qint64, 5> m_companies{};
    bool m_nameModified = false;
    bool m_companiesModified = false;
};

// The contact editor for the window manager (id 0: a new client).
TEditFormBase* CreateEditContactForm(TFormManager& manager, bool takeOver, quint8 sourceByte, qint64 cloneSourceId,
                                     qint64 id);
// The contact editor shown modally over the chooser: the client's id once saved (an existing
// client's id also unsaved), 0 for a new client never saved.
qint64 EditContactModal(QWidget* chooser, qint64 id);
