#pragma once

#include "core/ui/DVForm.h"
#include "settings/FieldSelect.h"

#include "firebird/Transaction.h"

#include <QString>

#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TDM;

// One openness level being edited.
class TPublicLevelFull {
public:
    int DATA_CLASS = 0;
    QString NAME;
    int AGENCY_ID = 0;
    int FILIAL_ID = 0;
    int AGENT_ID = 0;
    TFieldSelectList Fields;

    qint64 Id() const { return m_id; }
    // A level not stored yet (0) belongs to the current user, his filial and the agency.
    void SetId(qint64 id);

private:
    qint64 m_id = 0;
};

// Reads and writes PUBLIC_LEVEL rows in one transaction.
class TPublicLevelRepository {
public:
    TPublicLevelRepository(TDM& dm, fb::Transaction& tr) : m_dm(dm), m_tr(tr) {}

    // The agency's own level written by the current user, who is an administrator.
    bool CanEdit(const TPublicLevelFull& level) const;
    // Another level of the DataClass with exactly that name, of the agency or common to all.
    bool NameExists(const TPublicLevelFull& level);
    void Load(TPublicLevelFull& level);
    // Commits; a failed write rolls back and raises.
    void Write(TPublicLevelFull& level);
    // Validates (EInvalidData, EEditDenied, EDuplicateDataError, EGenerateIdError), takes a
    // new id for a new level and writes.
    void Save(TPublicLevelFull& level);

private:
    TDM& m_dm;
    fb::Transaction& m_tr;
};

// One level with its field list, its chooser and its repository on one transaction.
class TPublicLevelFields {
public:
    TPublicLevelFields(TDM& dm, fb::Transaction& tr, QTreeWidget* available, QTreeWidget* chosen);

    TPublicLevelFull& Level() { return m_level; }
    // Open, Show and Save log a failure and answer false.
    bool Open(int dataClass, qint64 id);
    bool Show();
    void Choose() { m_viewer.Choose(); }
    void Unchoose() { m_viewer.Unchoose(); }
    qint64 Id() const { return m_level.Id(); }
    void SetId(qint64 id) { m_level.SetId(id); }
    void SetName(const QString& name) { m_level.NAME = name; }
    // Database errors raise.
    bool NameExists() { return m_repository.NameExists(m_level); }
    bool Save();

private:
    TPublicLevelFull m_level;
    TFieldReferenceLoader m_loader;
    TFieldSelectDualListViewer m_viewer;
    TPublicLevelRepository m_repository;
};

// The editor "Уровень открытости" of one level.
class TfmEditPublicLevel : public TParentedForm {
    Q_OBJECT
public:
    TfmEditPublicLevel(QWidget* owner, TDM& dm, qint64 id, const QString& name, int dataClass, bool editable,
                       bool copy);
    ~TfmEditPublicLevel() override;

    TPublicLevelFields& Fields() { return *m_fields; }
    // Loads the level; a failure shows the generic error box and closes the editor.
    bool Prepare();

    QLabel* laName = nullptr;
    QLineEdit* edName = nullptr;
    QTreeWidget* gdSourceFields = nullptr;
    QTreeWidget* gdResultFields = nullptr;
    QAction* acAddField = nullptr;
    QAction* acDeleteField = nullptr;
    QPushButton* btAddField = nullptr;
    QPushButton* btDeleteField = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;

public slots:
    void btOkClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    fb::Transaction m_tr;
    std::unique_ptr<TPublicLevelFields> m_fields;
    qint64 m_id;
    int m_dataClass;
    bool m_editable;
    bool m_copy;
    bool m_prepared = false;
};

// Shows the editor modally; true after "OK", and then id holds the saved level's id.
bool ShowPublicLevelEditor(QWidget* owner, TDM& dm, qint64& id, const QString& name, int dataClass, bool editable,
                           bool copy);
