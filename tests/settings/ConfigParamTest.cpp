/*
 * Tests TConfigParamList, which binds widgets to settings rows. Each test registers controls with
 * Add, seeds rows through the fixture's SQL helpers, then calls LoadAll to fill the controls and
 * SaveAll to write them back, checking both the widgets and the stored text. The fixture logs in
 * as the administrator, so every user row written or read here belongs to user 101 in section T.
 * Error() reflects the last LoadAll or SaveAll, and failures are also written to the error log
 * that the fixture reads back. The last test covers TConfigNavigator, which shows one page widget
 * per tree node.
 */
#include "SettingsFixture.h"

#include "core/data/ReferenceStrings.h"
#include "framework/choice/CheckedComboBox.h"
#include "framework/choice/TreeViewParam.h"
#include "platform/Exceptions.h"
#include "settings/ConfigParam.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

class ConfigParamTest : public SettingsTest {
protected:
    // Logging in before each test loads the reference books that the fill functions read, and
    // makes the current user the one whose rows store writes.
    void SetUp() override {
        SettingsTest::SetUp();
        login(kAdmin);
    }
    // Upserts one row for user 101 in section T, matching on user, section and param, so seeding
    // the same param twice replaces the value instead of adding a second row.
    void store(const QString& param, const QString& value) {
        exec(u"UPDATE OR INSERT INTO DBUSER_CONFIG (DBUSER_ID, SECTION, PARAM, VAL) VALUES (101, 'T', '"_qs + param +
             u"', '"_qs + value + u"') MATCHING (DBUSER_ID, SECTION, PARAM)"_qs);
    }
    // Reads back what SaveAll wrote for the administrator in section T; a missing row reads as an
    // empty string because scalar returns an empty QString when no row comes back.
    QString stored(const QString& param) { return userConfig(QStringLiteral("T"), param); }

    // Common parent of the controls under test; the navigator test also reads the HelpContext
    // property copied onto it.
    QWidget form;
};

// One control of every kind on its own row of DBUSER_CONFIG.
struct Controls {
    // The member initialisers create the widgets before this body runs; the body hands all eight
    // to the form's layout and puts the three radio buttons into the radios container.
    explicit Controls(QWidget* form) {
        auto* layout = new QVBoxLayout(form);
        for (QWidget* w : std::initializer_list<QWidget*>{check, edit, spin, combo, list, radios, slider, tree})
            layout->addWidget(w);
        auto* radioLayout = new QVBoxLayout(radios);
        for (QRadioButton* r : radio)
            radioLayout->addWidget(r);
    }
    QCheckBox* check = new QCheckBox;
    QLineEdit* edit = new QLineEdit;
    QSpinBox* spin = new QSpinBox;
    QComboBox* combo = new QComboBox;
    TekCheckedComboBox* list = new TekCheckedComboBox;
    QWidget* radios = new QWidget;
    // Only radio[0] is registered with the parameter list, yet the test expects its siblings in
    // the same container to be captioned and checked as one group.
    QRadioButton* radio[3] = {new QRadioButton, new QRadioButton, new QRadioButton};
    QSlider* slider = new QSlider;
    QTreeView* tree = new QTreeView;
};

TEST_F(ConfigParamTest, LoadingShowsTheStoredValuesWithoutMarkingAChangeAndOnlyChangesAreWritten) {
    Controls c(&form);
    // QSlider defaults to 0..99, so without widening the range the later 100 would be clamped to
    // 99.
    c.slider->setRange(0, 255);
    using RS = TReferenceStrings;
    // Parameters keep the order they were added in, which is why Item(4) below is LIST, Item(7) is
    // TREE and Item(8) is NONE.
    TConfigParamList params(dm, &form);
    const QString t = QStringLiteral("T");
    params.Add(csUserConfig, t, QStringLiteral("CHECK"), c.check);
    params.Add(csUserConfig, t, QStringLiteral("EDIT"), c.edit);
    params.Add(csUserConfig, t, QStringLiteral("SPIN"), c.spin);
    params.Add(csUserConfig, t, QStringLiteral("COMBO"), c.combo, &RS::FillPbxBrands);
    params.Add(csUserConfig, t, QStringLiteral("LIST"), c.list, &RS::FillAgents);
    params.Add(csUserConfig, t, QStringLiteral("RADIO"), c.radio[0], &RS::FillSections);
    params.Add(csUserConfig, t, QStringLiteral("SLIDER"), c.slider);
    params.AddRadioTree(csUserConfig, t, QStringLiteral("TREE"), c.tree, RS::Generic(31));
    // A parameter without a control carries only its default text; the test expects Value to be 7
    // after loading and the row never to be written.
    params.Add(csUserConfig, t, QStringLiteral("NONE"), nullptr, {}, QStringLiteral("7"));
    // Rows are seeded after registration but before LoadAll, since LoadAll is what reads them.
    store(QStringLiteral("CHECK"), QStringLiteral("True"));
    store(QStringLiteral("EDIT"), QStringLiteral("Приреченск"));
    store(QStringLiteral("SPIN"), QStringLiteral("12"));
    store(QStringLiteral("COMBO"), QStringLiteral("2"));
    store(QStringLiteral("LIST"), QStringLiteral("103|102"));
    store(QStringLiteral("RADIO"), QStringLiteral("1"));
    store(QStringLiteral("SLIDER"), QStringLiteral("77"));
    store(QStringLiteral("TREE"), QStringLiteral("1173"));

    params.LoadAll();
    ASSERT_FALSE(params.Error()) << errorLog().toStdString();
    // Filling the controls from stored values must not count as an edit, otherwise the first
    // SaveAll would rewrite every row.
    for (int i = 0; i < params.Count(); ++i)
        EXPECT_FALSE(params.Item(i)->Modified()) << params.Item(i)->Param().toStdString();
    EXPECT_TRUE(c.check->isChecked());
    EXPECT_EQ(c.edit->text(), "Приреченск");
    EXPECT_EQ(c.spin->value(), 12);
    EXPECT_EQ(c.combo->currentText(), "Мегафон");
    // The check list has no "-" item; the item of the last listed id is the current one.
    EXPECT_EQ(params.Item(4)->Ids()->ids(), (QList<qint64>{102, 103, 101}));
    EXPECT_EQ(c.list->CheckedText(), "Иванов С.П., Петрова О.И.");
    EXPECT_EQ(c.list->currentIndex(), 0);
    EXPECT_EQ(c.radio[0]->text(), "Жилая недвижимость");
    EXPECT_EQ(c.radio[2]->text(), "Клиенты");
    // The stored text is an item id, not a button index: here 1 checks the second button, and
    // clicking the third button later stores 11.
    EXPECT_TRUE(c.radio[1]->isChecked());
    EXPECT_EQ(c.slider->value(), 77);
    EXPECT_EQ(params.Item(7)->CurrentId(), 1173);
    EXPECT_EQ(params.Item(8)->Value(), "7");

    // A snapshot of every settings row; it must be identical after a save that follows straight on
    // a load, which shows that unmodified parameters are skipped.
    const QStringList before = allSettings();
    params.SaveAll();
    EXPECT_FALSE(params.Error());
    EXPECT_EQ(allSettings(), before);

    // The user's changes, as the controls report them.
    c.check->click();
    c.edit->setText(QStringLiteral("Заозёрск"));
    c.spin->setValue(15);
    c.combo->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the test emits it by hand, as a user's choice
    // would; the check list is likewise driven through its clicked signal.
    emit c.combo->activated(1);
    c.list->SetChecked(2, true);
    emit c.list->clicked();
    c.radio[2]->click();
    c.slider->setValue(100);
    TTreeViewParam* tree = params.Item(7)->TreeParam();
    // The tree is changed through its model's check state rather than through the view, so that
    // node 1174 replaces 1173 as the stored id.
    tree->Model()->SetCheckState(tree->FindNode(1174), Qt::Checked);
    // Count() - 1 leaves out NONE, the control-less parameter that nothing can change.
    for (int i = 0; i < params.Count() - 1; ++i)
        EXPECT_TRUE(params.Item(i)->Modified()) << params.Item(i)->Param().toStdString();

    params.SaveAll();
    EXPECT_FALSE(params.Error()) << errorLog().toStdString();
    EXPECT_EQ(stored(QStringLiteral("CHECK")), "False");
    EXPECT_EQ(stored(QStringLiteral("EDIT")), "Заозёрск");
    EXPECT_EQ(stored(QStringLiteral("SPIN")), "15");
    EXPECT_EQ(stored(QStringLiteral("COMBO")), "1");
    // Checking item 2 adds id 101, and the saved text follows the item order 102, 103, 101 rather
    // than the order 103|102 that was originally stored.
    EXPECT_EQ(stored(QStringLiteral("LIST")), "102|103|101");
    EXPECT_EQ(stored(QStringLiteral("RADIO")), "11");
    EXPECT_EQ(stored(QStringLiteral("SLIDER")), "100");
    EXPECT_EQ(stored(QStringLiteral("TREE")), "1174");
    EXPECT_EQ(stored(QStringLiteral("NONE")), ""); // never changed, never written
    // After a successful save, no Modified flag is left set.
    for (int i = 0; i < params.Count(); ++i)
        EXPECT_FALSE(params.Item(i)->Modified()) << params.Item(i)->Param().toStdString();
}

// Agency rows go through the server link. With accept false, each modified row is still offered to
// the server, the table keeps its old text and the parameter stays modified, so the next save
// sends it again.
TEST_F(ConfigParamTest, AFailedUploadOfAnAgencyRowRestoresTheOldValueAndKeepsTheChange) {
    QSpinBox spin(&form);
    spin.setRange(1, 365);
    QCheckBox check(&form);
    TConfigParamList params(dm, &form);
    params.Add(csAgencyConfig, QStringLiteral("EXPOSITION"), QStringLiteral("HOUSE_SALE"), &spin);
    params.Add(csAgencyConfig, QStringLiteral("SECURITY"), QStringLiteral("EXPORT_CONTACT"), &check);
    params.LoadAll();
    ASSERT_FALSE(params.Error());
    EXPECT_EQ(spin.value(), 100); // the demo agency's row
    EXPECT_FALSE(check.isChecked());

    spin.setValue(45);
    check.click();
    server.accept = false;
    params.SaveAll();
    EXPECT_TRUE(params.Error());
    // Both modified rows were offered even though the server refused them.
    EXPECT_EQ(server.sentRows.size(), 2);
    EXPECT_EQ(agencyConfig(QStringLiteral("EXPOSITION"), QStringLiteral("HOUSE_SALE")), "100");
    // The box loaded unchecked from an empty value, and the refused save leaves it empty instead
    // of writing True.
    EXPECT_EQ(agencyConfig(QStringLiteral("SECURITY"), QStringLiteral("EXPORT_CONTACT")), "");
    EXPECT_TRUE(params.Item(0)->Modified());
    EXPECT_TRUE(params.Item(1)->Modified());

    // The next save tries again.
    server.accept = true;
    params.SaveAll();
    EXPECT_FALSE(params.Error());
    EXPECT_EQ(agencyConfig(QStringLiteral("EXPOSITION"), QStringLiteral("HOUSE_SALE")), "45");
    EXPECT_EQ(agencyConfig(QStringLiteral("SECURITY"), QStringLiteral("EXPORT_CONTACT")), "True");
    // Four sends in all, because the retry offers both rows again.
    EXPECT_EQ(server.sentRows.size(), 4);
    EXPECT_EQ(server.sentRows[2], server.sentRows[0]); // the same row each time
    EXPECT_FALSE(params.Item(0)->Modified());
}

TEST_F(ConfigParamTest, AStoredIdThatNoItemHasShowsNothingAndIsKeptUntilTheUserChooses) {
    QComboBox combo(&form);
    TConfigParamList params(dm, &form);
    params.Add(csUserConfig, QStringLiteral("T"), QStringLiteral("COMBO"), &combo, &TReferenceStrings::FillPbxBrands);
    store(QStringLiteral("COMBO"), QStringLiteral("9"));
    params.LoadAll();
    // Id 9 matches no filled item, so no entry is current and GetComboId falls back to 0.
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(params.GetComboId(&combo), 0);
    // Saving without a user choice keeps the unmatched 9 instead of replacing it with the 0 that
    // GetComboId reports.
    params.SaveAll();
    EXPECT_EQ(stored(QStringLiteral("COMBO")), "9");
    combo.setCurrentIndex(0);
    // Only the emitted activation counts as a choice; after it, the first item's id 0 is written.
    emit combo.activated(0);
    params.SaveAll();
    EXPECT_EQ(stored(QStringLiteral("COMBO")), "0");
}

TEST_F(ConfigParamTest, RefillingACheckTreeKeepsTheTicksStillThereAndCountsALostOneAsAChange) {
    QTreeView tree(&form);
    QList<std::pair<qint64, QString>> entries{{1, "Один"}, {2, "Два"}, {3, "Три"}};
    // The fill function rebuilds the items from the captured entries on each call, so reassigning
    // entries and calling Refill acts as a change of the reference book; no item starts ticked.
    auto fill = [&entries](TFillTarget& target, TIdList*, int, quint8) {
        target.Clear();
        for (const auto& [id, caption] : entries)
            target.AddItem(caption, id, false);
    };
    TConfigParamList params(dm, &form);
    params.Add(csUserConfig, QStringLiteral("T"), QStringLiteral("TREE"), &tree, fill);
    // Given a plain QTreeView and a fill function, the parameter holds ticked ids joined by |.
    store(QStringLiteral("TREE"), QStringLiteral("1|3"));
    params.LoadAll();
    TConfigParam* p = params.Item(0);
    EXPECT_EQ(p->Value(), "1|3");
    EXPECT_FALSE(p->Modified());

    entries = {{3, "Три"}, {1, "Один"}, {4, "Четыре"}};
    // Both ticked ids survive this refill, so the value follows the new item order, 3|1, and does
    // not count as a change.
    p->Refill(0, 0);
    EXPECT_EQ(p->Value(), "3|1");
    EXPECT_FALSE(p->Modified());

    entries = {{1, "Один"}, {4, "Четыре"}};
    // Id 3 is gone, leaving only 1; losing a tick counts as a modification.
    p->Refill(0, 0);
    EXPECT_EQ(p->Value(), "1");
    EXPECT_TRUE(p->Modified());
    // FindByControl maps a widget back to its parameter.
    EXPECT_EQ(params.FindByControl(&tree), p);
}

TEST_F(ConfigParamTest, AFailingLoadIsLoggedAndReported) {
    QLineEdit edit(&form);
    TConfigParamList params(dm, &form);
    params.Add(csUserConfig, QStringLiteral("T"), QStringLiteral("EDIT"), &edit);
    // An AfterLoad that returns false turns a load that read its rows into a failed one.
    params.AfterLoad = [] { return false; };
    params.LoadAll();
    EXPECT_TRUE(params.Error());
    // Error reflects only the latest LoadAll, so clearing the hook clears the error.
    params.AfterLoad = nullptr;
    params.LoadAll();
    EXPECT_FALSE(params.Error());
    QComboBox combo(&form);
    // An exception thrown by a fill function is caught by LoadAll, and the name of its class ends
    // up in the error log.
    params.Add(csUserConfig, QStringLiteral("T"), QStringLiteral("COMBO"), &combo,
               [](TFillTarget&, TIdList*, int, quint8) { throw EInvalidOperation(QStringLiteral("книга не читается")); });
    params.LoadAll();
    EXPECT_TRUE(params.Error());
    EXPECT_TRUE(errorLog().contains(QStringLiteral("EInvalidOperation"))) << errorLog().toStdString();
}

TEST_F(ConfigParamTest, APageTreeShowsOnePageAtATimeAndAGroupNodeKeepsThePreviousPage) {
    QTreeWidget tree(&form);
    QWidget first(&form), second(&form);
    first.setProperty("HelpContext", 701);
    second.setProperty("HelpContext", 707);
    // The navigator switches the page widgets whenever the tree's current item changes.
    TConfigNavigator nav(&tree, &form);
    QList<QTreeWidgetItem*> shown;
    QTreeWidgetItem* a = nav.AddNode(nullptr, QStringLiteral("Основные"), &first);
    // A node without a page is a group; selecting it moves the current item back to the node of
    // the page that was showing.
    QTreeWidgetItem* group = nav.AddNode(nullptr, QStringLiteral("Группа"));
    // The callback receives the node each time its page is shown; in this test only b's page is
    // shown after registration.
    QTreeWidgetItem* b =
        nav.AddNode(group, QStringLiteral("Сеть"), &second, [&shown](QTreeWidgetItem* n) { shown << n; });
    // The form is shown so that isVisible reflects the navigator's hiding and showing; on a hidden
    // form, every child reports itself invisible.
    form.show();

    tree.setCurrentItem(a);
    EXPECT_TRUE(first.isVisible());
    EXPECT_FALSE(second.isVisible());
    tree.setCurrentItem(group);
    EXPECT_EQ(tree.currentItem(), a);
    EXPECT_TRUE(first.isVisible());
    tree.setCurrentItem(b);
    EXPECT_FALSE(first.isVisible());
    EXPECT_TRUE(second.isVisible());
    // The shown page's HelpContext is copied onto the form: 707, from the second page.
    EXPECT_EQ(form.property("HelpContext").toInt(), 707);
    EXPECT_EQ(shown, QList<QTreeWidgetItem*>{b});
    EXPECT_EQ(a->text(0), "Основные");
}

} // namespace
