// An editor of the demo's flats that carries every detail list, opened through the window manager
// as a user opens it, and scripted answers for the modal dialogs and the file chooser.
#pragma once

#include "EditingFixture.h"
#include "TestEditFlatForm.h"

#include "core/ui/FormManager.h"
#include "editing/PlugEditing.h"
#include "editing/details/ObjectFiles.h"
#include "editing/details/ObjectLawDocs.h"
#include "editing/details/ObjectTogether.h"
#include "editing/details/ObjectWebLinks.h"
#include "framework/objects/ObjectServices.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <QTreeView>

namespace edtest {

class TDetailsFlatForm : public TTestEditFlatForm {
public:
    // The trailing true goes to the flat editor base; takeOver, sourceByte and cloneSourceId pass
    // through as given.
    TDetailsFlatForm(TFormManager* manager, bool takeOver, quint8 sourceByte, qint64 id, qint64 cloneSourceId)
        : TTestEditFlatForm(manager, takeOver, sourceByte, id, cloneSourceId, true) {}

    // Makes every flat opened through the form manager a TDetailsFlatForm. The maker receives the
    // clone source before the id, while the constructor takes them the other way round. TearDown
    // resets the maker.
    static void Register() {
        SetEditFormMaker(DC_FLAT, [](TFormManager& manager, bool takeOver, quint8 sourceByte, qint64 cloneSourceId,
                                     qint64 id) -> TEditFormBase* {
            return Create<TDetailsFlatForm>(&manager, takeOver, sourceByte, id, cloneSourceId);
        });
    }

    // Filled by FormCreate and null until then.
    QTreeView *gdFiles = nullptr, *gdDogFiles = nullptr, *gdWebLinks = nullptr, *gdLawDocs = nullptr,
              *gdTogether = nullptr;
    QPushButton *btFileAdd = nullptr, *btFileDelete = nullptr, *btDogAdd = nullptr, *btDogDelete = nullptr,
                *btLinkAdd = nullptr, *btLinkEdit = nullptr, *btLinkDelete = nullptr, *btTogetherAdd = nullptr,
                *btTogetherDelete = nullptr;
    // Raw views of details that the edit data owns after FormShow. They are null before FormShow
    // and dangle once the form is gone.
    TObjectFileDVC* files = nullptr;
    TObjectFileDVC* dogFiles = nullptr;
    TObjectWebLinkDVC* links = nullptr;
    TObjectLawDocDVC* lawDocs = nullptr;
    TObjectTogetherDVC* together = nullptr;

protected:
    // Appends a captioned tree and the buttons of each list to the body's layout. That layout must
    // be a QFormLayout, since it is cast without a check.
    void FormCreate() override {
        TTestEditFlatForm::FormCreate();
        auto* form = static_cast<QFormLayout*>(Body()->layout());
        const auto tree = [&](const char* caption) {
            auto* t = new QTreeView(Body());
            form->addRow(QString::fromUtf8(caption), t);
            return t;
        };
        const auto button = [&](const char* caption) {
            auto* b = new QPushButton(QString::fromUtf8(caption), Body());
            form->addRow(QString(), b);
            return b;
        };
        gdFiles = tree("Файлы");
        btFileAdd = button("Добавить");
        btFileDelete = button("Удалить");
        gdDogFiles = tree("Файлы договора");
        btDogAdd = button("Добавить");
        btDogDelete = button("Удалить");
        gdWebLinks = tree("Ссылки");
        btLinkAdd = button("Добавить");
        btLinkEdit = button("Изменить");
        btLinkDelete = button("Удалить");
        gdLawDocs = tree("Документы");
        gdTogether = tree("Совместная продажа");
        btTogetherAdd = button("Прикрепить объект");
        btTogetherDelete = button("Открепить объект");
    }
    void FormShow() override {
        TTestEditFlatForm::FormShow();
        // Every list shares the form's update transaction, so its writes stay uncommitted until
        // the form is saved or cancelled.
        fb::Transaction& tr = UpdateTransaction();
        const qint64 id = ObjectId();
        // The raw pointer is kept before ownership moves to the edit data. The two file lists
        // differ in the value 1 or 2 and in their widgets.
        auto f = std::make_unique<TObjectFileDVC>(tr, btFileDelete, btFileAdd, 1, id, DC_FLAT, gdFiles);
        files = f.get();
        EditData()->AddDetail(std::move(f), true);
        auto d = std::make_unique<TObjectFileDVC>(tr, btDogDelete, btDogAdd, 2, id, DC_FLAT, gdDogFiles);
        dogFiles = d.get();
        EditData()->AddDetail(std::move(d), true);
        auto l = std::make_unique<TObjectWebLinkDVC>(gdWebLinks, btLinkDelete, btLinkEdit, btLinkAdd, 1, id, DC_FLAT,
                                                     tr);
        links = l.get();
        EditData()->AddDetail(std::move(l), true, QStringLiteral("OBJ_WEBLINKS"));
        auto law = std::make_unique<TObjectLawDocDVC>(this, id, DC_FLAT, gdLawDocs, tr);
        lawDocs = law.get();
        EditData()->AddDetail(std::move(law), true, QStringLiteral("OBJ_OBJECT_LAW_DOCS"));
        auto t = std::make_unique<TObjectTogetherDVC>(tr, btTogetherDelete, btTogetherAdd, id, DC_FLAT, gdTogether);
        together = t.get();
        EditData()->AddDetail(std::move(t), true);
    }
};

// The steps are run in turn, each on the modal window that is active when its turn comes (a
// dialog that refuses an answer stays for the next step).
class ModalScript {
public:
    using Step = std::function<void(QWidget*)>;
    ModalScript() {
        // The timer fires from the event loop, which keeps running inside each modal dialog's own
        // loop. That is how steps reach dialogs that block the test's code.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            QWidget* w = QApplication::activeModalWidget();
            // With no modal window, no step left, or a step still running, the tick waits for the
            // next one.
            if (!w || m_steps.empty() || m_running)
                return;
            // A step that clicks may start a nested modal loop in which the timer fires again. The
            // flag keeps the next step from running inside this one.
            m_running = true;
            // The step leaves the queue before it runs, so a step that fails an assertion is not
            // repeated.
            Step step = std::move(m_steps.front());
            m_steps.pop_front();
            step(w);
            m_running = false;
        });
        m_timer.start(5);
    }
    void Add(Step step) { m_steps.push_back(std::move(step)); }
    // True once every added step has run. Steps left over mean a dialog the test expected never
    // opened.
    bool Done() const { return m_steps.empty(); }

private:
    QTimer m_timer;
    std::deque<Step> m_steps;
    bool m_running = false;
};

class DetailsTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        // Stored files go under a temporary folder that is removed with the fixture.
        ProgramSettings().FilesFolder = filesDir.path() + QStringLiteral("/FILES/");
        PlugEditingIntoCore();
        TDetailsFlatForm::Register();
        // The manager gets its own line edit, label and toolbar, all children of window.
        manager = std::make_unique<TFormManager>(&window, new QLineEdit(&window), new QLabel(&window), nullptr,
                                                 new QToolBar(&window));
        // Instead of a file dialog, each call logs "title | filter" and returns chosen.
        SetObjectFileChooser([this](QWidget*, const QString& title, const QString& filter) {
            chooserCalls << title + QStringLiteral(" | ") + filter;
            return chosen;
        });
    }
    void TearDown() override {
        // QPointer is used because deleting one editor may delete another. A pointer to a window
        // already gone reads as null, and deleting null does nothing.
        QList<QPointer<QWidget>> editors;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<TEditFormObject*>(w))
                editors << w;
        qDeleteAll(editors);
        // Editors go first, then the manager, then the hooks and settings that SetUp put in place.
        manager.reset();
        SetObjectFileChooser({});
        SetEditFormMaker(DC_FLAT, {});
        ProgramSettings().FilesFolder.clear();
        EditingTest::TearDown();
    }

    // The form the manager opens for the flat, or nullptr when it opens none or one of another
    // type.
    TDetailsFlatForm* Open(qint64 id) {
        return dynamic_cast<TDetailsFlatForm*>(manager->OpenEditForm(nullptr, DC_FLAT, id, false));
    }
    TDetailsFlatForm* OpenNew() {
        return dynamic_cast<TDetailsFlatForm*>(manager->OpenNewEditForm(nullptr, DC_FLAT, 0, 0));
    }
    // Closes the window as its close button does, answering the question to save.
    bool CloseWindow(TEditFormObject* form, QMessageBox::StandardButton answer) {
        // The save question is answered from answers. The list is cleared afterwards so no later
        // question is answered by accident.
        answers = {answer};
        const bool closed = form->close();
        // Runs the deletions posted by the close, so a closed form is destroyed before the caller
        // checks the database. The form pointer must not be used afterwards.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        answers.clear();
        return closed;
    }
    // A file of the source folder with that name and text.
    QString Source(const QString& name, const QByteArray& text = "text") {
        // The folder is made on first use. The file is written with text, and its full path is
        // returned.
        QDir().mkpath(sourceDir.path());
        const QString path = sourceDir.path() + u'/' + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
    }
    QString RecordFolder(qint64 id) const {
        // Backslashes in the class folder become slashes, so the whole path uses forward slashes
        // only.
        return ProgramSettings().FilesFolder + DataClassFolderName(DC_FLAT).replace(u'\\', u'/') + u'/' +
               dm.GetObjectNumberText(id);
    }
    // Only top-level rows, read from one column as display text. Children of group rows are left
    // out.
    QStringList Shown(QTreeView* tree, int column = 0) const {
        QStringList rows;
        for (int r = 0; r < tree->model()->rowCount(); ++r)
            rows << tree->model()->index(r, column).data().toString();
        return rows;
    }
    QStringList Stored(qint64 id, const QString& column = QStringLiteral("FILENAME"),
                       const QString& table = QStringLiteral("OBJECT_FILE")) {
        QStringList rows;
        // A fresh transaction on the test database sees only committed rows, unlike InEdit.
        fb::Transaction tr(tdb.db());
        fb::Query q(tr, QStringLiteral("SELECT %1 FROM %2 WHERE OBJECT_ID=%3 ORDER BY ID").arg(column, table).arg(id));
        q.open();
        while (q.next())
            rows << q.field(0).asString();
        return rows;
    }

    QTemporaryDir filesDir;
    QTemporaryDir sourceDir;
    QWidget window;
    std::unique_ptr<TFormManager> manager;
    // What the file chooser returns; empty unless a test sets it.
    QStringList chosen;
    // One "title | filter" entry per chooser call.
    QStringList chooserCalls;
    TScopedFormFactories scopedFormFactories;
    TScopedObjectListServices scopedObjectListServices;
};

} // namespace edtest
