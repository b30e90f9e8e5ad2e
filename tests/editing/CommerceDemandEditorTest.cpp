#include "EditingFixture.h"

#include "support/Screenshot.h"

#include "core/ui/FormManager.h"
#include "editing/PlugEditing.h"
#include "editing/RecordEditing.h"
#include "editing/base/EditDataObject.h"
#include "editing/base/EditingServices.h"
#include "editing/commerce/EditCommerceDemand.h"
#include "framework/choice/CheckedComboBox.h"
#include "framework/choice/TreeViewParam.h"
#include "framework/edit/DVControlKinds.h"
#include "framework/edit/EditDataSet.h"
#include "framework/edit/EditWidgets.h"
#include "framework/objects/ObjectServices.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTreeView>

using namespace edtest;

namespace {

constexpr qint64 kCommerceDemand1 = 1020000107; // IVANOV's commerce demand "КЗ-1"

// The window manager with the program's editors on the demo agency; message boxes answered by
// the fixture's queue.
class CommerceDemandEditorTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        PlugEditingIntoCore();
        TObjectListServices services = ObjectListServices();
        services.RunUploadChanges = [](QWidget*) { return true; };
        services.RunTransferRights = [](QWidget*) { return true; };
        SetObjectListServices(services);
        manager = std::make_unique<TFormManager>(&window, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        QList<QPointer<QWidget>> editors;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<TEditFormObject*>(w))
                editors << w;
        qDeleteAll(editors);
        manager.reset();
        SetObjectListServices({});
        SetEditingServices({});
        SetFormFactories({});
        ProgramSettings().SimplifiedAddressMode = false;
        EditingTest::TearDown();
    }

    TfmEditCommerceDemand* Open(qint64 id) {
        auto* form = dynamic_cast<TfmEditCommerceDemand*>(manager->OpenEditForm(nullptr, DC_COMMERCE_DEMAND, id, false));
        EXPECT_NE(form, nullptr) << errorLog().toStdString();
        return form;
    }
    TfmEditCommerceDemand* OpenNew() {
        auto* form = dynamic_cast<TfmEditCommerceDemand*>(manager->OpenNewEditForm(nullptr, DC_COMMERCE_DEMAND, 0, 0));
        EXPECT_NE(form, nullptr) << errorLog().toStdString();
        return form;
    }
    QVariant Column(qint64 id, const QString& column) {
        return Scalar(QStringLiteral("SELECT %1 FROM COMMERCE_DEMAND WHERE ID=%2").arg(column).arg(id));
    }

    QWidget window;
    std::unique_ptr<TFormManager> manager;
};

} // namespace

TEST_F(CommerceDemandEditorTest, OpensTheDemoDemandWithItsGroupsAndFrames) {
    TfmEditCommerceDemand* form = Open(kCommerceDemand1);
    ASSERT_NE(form, nullptr);
    form->resize(1100, 800);
    form->show();
    QApplication::processEvents();
    dvtest::saveScreenshot(*form, QStringLiteral("CommerceDemandEditor"));
    form->ExpandAllGroups(false);
    QApplication::processEvents();
    dvtest::saveScreenshot(*form, QStringLiteral("CommerceDemandEditorExpanded"));
    EXPECT_TRUE(form->Control<QCheckBox>("ckActive_Sale")->isChecked());
}

namespace {

// The user's hands on the commerce demand form.
TDVControl* bindingOf(TfmEditCommerceDemand* form, const char* name) {
    TDVControl* c = form->Binding(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}
// Types the text into an edit as the agent would (an empty text clears it).
void typeInto(TfmEditCommerceDemand* form, const char* name, const QString& text) {
    QWidget* w = form->Control(QLatin1String(name));
    ASSERT_NE(w, nullptr) << name;
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Delete);
    if (!text.isEmpty())
        QTest::keyClicks(w, text);
}
void tick(TfmEditCommerceDemand* form, const char* name, bool on) {
    auto* box = form->Control<QCheckBox>(QLatin1String(name));
    ASSERT_NE(box, nullptr) << name;
    if (box->isChecked() != on)
        box->click();
}
void choose(TfmEditCommerceDemand* form, const char* name, qint64 id) {
    bindingOf(form, name)->SetId(id);
}
bool enabled(TfmEditCommerceDemand* form, const char* name) {
    QWidget* w = form->Control(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w && w->isEnabled();
}
// Ticks exactly these purposes in the tree, each as a click of the agent.
void setPurposes(TfmEditCommerceDemand* form, const QList<qint64>& ids) {
    auto* tree = dynamic_cast<TDVTreeView*>(bindingOf(form, "tvPurpose_IDS"));
    ASSERT_NE(tree, nullptr);
    QList<qint64> all;
    tree->Param->Model()->ForEach([&](TTreeViewNode* node) { all << node->Data.Id; });
    for (qint64 id : all)
        if (tree->Param->IsChecked(id) != ids.contains(id))
            tree->Param->SetChecked(ids.contains(id), id);
    tree->Param->Modified = true;
}

} // namespace

TEST_F(CommerceDemandEditorTest, NoPurposeAsksBeforeSavingAndCancelReturnsToThePurposes) {
    TfmEditCommerceDemand* form = Open(kCommerceDemand1);
    ASSERT_NE(form, nullptr);
    form->show();
    setPurposes(form, {});
    const QString warning = QStringLiteral("Внимание: Не заполнено поле назначение!\r\nДанная заявка не будет участвовать "
                                           "в процессе поиска совпадений с объектами.");

    answers = {QMessageBox::Cancel};
    EXPECT_FALSE(form->Save());
    EXPECT_TRUE(boxes.contains(warning)) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(form->focusWidget(), form->Control("tvPurpose_IDS"));
    EXPECT_EQ(Column(kCommerceDemand1, "PURPOSE_IDS").toString(), "2000|2001");

    boxes.clear();
    answers = {QMessageBox::Ok};
    EXPECT_TRUE(form->Save()) << errorLog().toStdString();
    EXPECT_TRUE(boxes.contains(warning));
    EXPECT_TRUE(Column(kCommerceDemand1, "PURPOSE_IDS").toString().isEmpty());
}

TEST_F(CommerceDemandEditorTest, PricesAndRentsAskOrRequireWhatTheirDealNeeds) {
    struct Case {
        const char* name;
        std::function<void(TfmEditCommerceDemand*)> edit;
        QString box; // the first box of the save, "" none
        bool saved;  // after answering No to a question
    };
    const QString missing = QStringLiteral("Внимание: Необходимо заполнить следующие поля:\r\n");
    const Case cases[] = {
        {"buy without prices asks about the full price",
         [](TfmEditCommerceDemand* f) { typeInto(f, "edPrice_Full", ""); },
         QStringLiteral("Внимание!: Не заполнено поле 'Цена За весь объект не дороже'.\r\n\r\nВернуться и заполнить?"),
         true},
        {"a unit price alone makes the price currency required",
         [](TfmEditCommerceDemand* f) {
             typeInto(f, "edPrice_Full", "");
             typeInto(f, "edPrice_m2", "50000");
             choose(f, "cbPrice_Currency_Id", 0);
         },
         missing + QStringLiteral("Валюта цены"), false},
        {"a rent requires its currency and period",
         [](TfmEditCommerceDemand* f) {
             tick(f, "ckActive_Rent", true);
             typeInto(f, "edRent_Full", "90000");
             choose(f, "cbRent_Currency_Id", 0);
             choose(f, "tvRent_Period_id", 0);
         },
         missing + QStringLiteral("Валюта арендной ставки, Период аренды"), false},
        {"a land area requires its unit",
         [](TfmEditCommerceDemand* f) {
             typeInto(f, "edSQUARE_GROUND_MIN", "10");
             choose(f, "cbSQUARE_GROUND_UNIT_ID", 0);
         },
         missing + QStringLiteral("Единица площади"), false},
        {"no land area needs no unit",
         [](TfmEditCommerceDemand* f) {
             typeInto(f, "edPrice_Full", "12000000");
             typeInto(f, "edSQUARE_GROUND_MIN", "");
             choose(f, "cbSQUARE_GROUND_UNIT_ID", 0);
         },
         QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfmEditCommerceDemand* form = Open(kCommerceDemand1);
        ASSERT_NE(form, nullptr);
        form->show();
        c.edit(form);
        boxes.clear();
        answers = {QMessageBox::No};
        EXPECT_EQ(form->Save(), c.saved) << errorLog().toStdString();
        EXPECT_EQ(boxes.value(0), c.box) << boxes.join(u'\n').toStdString();
        form->CloseWithoutAskingLater();
        QApplication::processEvents();
    }
}
