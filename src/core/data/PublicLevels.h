#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QTreeWidget;

namespace fb {
class DataSet;
class Query;
class Transaction;
} // namespace fb

// One openness level: the fields of one DataClass that a channel may show.
class TPublicLevel {
public:
    qint64 ID = 0;
    int DATA_CLASS = 0;
    QString NAME;
    QString Fields = QStringLiteral("||"); // "|" + names joined by "|" + "|"
    int AGENT_ID = 0;

    // Letter case does not count.
    bool HasField(const QString& name) const;
};

// The openness levels of one DataClass (0 = every level of every agency, with field
// lists), optionally shown by name in a grid.
class TPublicLevelList {
public:
    explicit TPublicLevelList(fb::Transaction& tr);
    ~TPublicLevelList();
    TPublicLevelList(const TPublicLevelList&) = delete;
    TPublicLevelList& operator=(const TPublicLevelList&) = delete;

    // The program-wide list (DataClass 0) while one exists.
    static TPublicLevelList* instance();
    static void setInstance(TPublicLevelList* list);

    bool Error() const { return m_error; }
    int DataClass() const { return m_dataClass; }
    int Count() const { return int(m_items.size()); }
    // EListError for a position outside the list.
    TPublicLevel* Item(int index) const;
    TPublicLevel* FindById(qint64 id) const;
    // Appends an empty level (levels composed in memory).
    TPublicLevel* Add();

    // Clears and reloads; a given grid is bound and gets one row per level.
    void Load(int dataClass, QTreeWidget* grid = nullptr);
    // Loads again with the same DataClass and grid and selects the level (0: the selected one).
    void Reload(qint64 id = 0);
    // Brings the list up to the table without freeing a level: levels added since are appended,
    // the others take their stored names and fields, and those deleted since leave the list with
    // no field, so that pointers into the list stay valid.
    // A failure is logged and leaves the list as it was.
    void Refresh();
    // The level of the grid's current row; nullptr without grid or current row.
    TPublicLevel* Selected() const;
    // Deletes the selected level from the table (committed at once); the list stays as it is.
    void DeleteSelected();

private:
    // Reads the levels of the DataClass; each row goes to the handler.
    void read(int dataClass, const std::function<void(std::unique_ptr<TPublicLevel>)>& take);

    fb::Transaction& m_tr;
    std::vector<std::unique_ptr<TPublicLevel>> m_items;
    // Levels that Refresh took out of the list, kept for whoever still holds them.
    std::vector<std::unique_ptr<TPublicLevel>> m_retired;
    int m_dataClass = 0;
    bool m_error = false;
    QPointer<QTreeWidget> m_grid;
};

// The current row's level on a channel (1 agent, 2 web, 3 multi-listing) from the global
// list. The row's decision goes to the Description: the level id, or "0" when there is no
// column for that channel.
TPublicLevel* GetObjectPublicLevel(fb::DataSet& dataSet, int channel);
TPublicLevel* GetObjectPublicLevel(fb::Query& query, int channel);

// Whether a field subject to openness renders, by the row's decision ("ALL" or a level id).
bool PublicFieldVisible(const QString& description, const QString& fieldName);
