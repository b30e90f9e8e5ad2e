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
