/*
 * Exercises the configuration dialog TfmConfig against the settings fixture's database, logged in
 * as an administrator or as a restricted user. Each test shows the dialog, works its controls as a
 * user would, then presses Применить or OK. It then compares what was written to CONFIG,
 * DBUSER_CONFIG or the agency settings, often as the rows the save added to allSettings(). Hooks
 * on the dialog (defaultFieldsEditor, levelEditor, environment, choosePictureFile) stand in for
 * its modal editors and outside inputs. The fixture's server stub records what is sent and can
 * refuse it. The global PublicLevelsChanged flag is cleared around every test because the dialog
 * sets it.
 */
#include "SettingsFixture.h"

#include "core/base/SyncServices.h"
#include "core/data/ProxyPasswordKey.h"
#include "core/data/PublicLevels.h"
#include "framework/choice/CheckedComboBox.h"
#include "framework/choice/TreeViewParam.h"
#include "settings/ConfigDialog.h"
#include "support/WithoutLibrary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTreeView>
#include <QTreeWidget>

#include <sys/stat.h>

namespace {

class ConfigDialogTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        PublicLevelsChanged = false;
    }
    void TearDown() override {
        PublicLevelsChanged = false;
        SettingsTest::TearDown();
    }

    // Collects the captions of the navigator's top-level pages that are not hidden, in tree order:
    // the page list the logged-in user actually sees.
    QStringList topNodes(TfmConfig& d) {
        QStringList captions;
        for (int i = 0; i < d.tvConfigNavigator->topLevelItemCount(); ++i)
            if (!d.tvConfigNavigator->topLevelItem(i)->isHidden())
                captions << d.tvConfigNavigator->topLevelItem(i)->text(0);
        return captions;
    }
    // Finds a navigator item by exact caption anywhere in the tree. With under given, only a
    // direct child of it counts, so equal captions on different pages can be told apart. Returns
    // nullptr when nothing matches.
    QTreeWidgetItem* node(TfmConfig& d, const QString& caption, QTreeWidgetItem* under = nullptr) {
        const auto items = d.tvConfigNavigator->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        for (QTreeWidgetItem* item : items)
            if (!under || item->parent() == under)
                return item;
        return nullptr;
    }
    // The rows a save changed, as "TABLE SECTION/PARAM=VAL".
    static QStringList added(const QStringList& before, const QStringList& after) {
        // Keeps each row of after that is missing from before, then sorts them. A changed value
        // shows as its new row, and the order in which rows were read does not matter; removed
        // rows are not reported.
        QStringList out;
        for (const QString& row : after)
            if (!before.contains(row))
                out << row;
        out.sort();
        return out;
    }
    // The password is Cyrillic so the checks can show it never reaches the store as typed.
    void fillProxy(TfmConfig& d) {
        d.edProxy_Host->setText(QStringLiteral("proxy.office"));
        d.edProxy_Port->setText(QStringLiteral("3128"));
        d.edProxy_Username->setText(QStringLiteral("agent"));
        d.edProxy_Password->setText(QStringLiteral("тайна"));
    }
};

TEST_F(ConfigDialogTest, AUserNotBoundHereSeesTheNetworkPageAloneAndOnlyTheProxyIsStored) {
    // Local access is cleared for user 102 so that the login below opens the dialog restricted.
    exec(QStringLiteral("UPDATE DBUSER SET LOCAL_ACCESS=0 WHERE ID=102"));
    login(kIvanov);
    TfmConfig d(nullptr, dm, false);
    d.show();
    ASSERT_TRUE(d.Restricted());
    EXPECT_EQ(topNodes(d), QStringList{"Настройки сети"});
    EXPECT_TRUE(d.pnNet->isVisible());
    EXPECT_FALSE(d.gbDirectories->isVisible());
    EXPECT_FALSE(d.pnWarning->isVisible());
    EXPECT_EQ(d.property("HelpContext").toInt(), 707);

    const QStringList before = allSettings();
    fillProxy(d);
    d.ckInternet_Slow->click(); // not bound for him
    d.btOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const QStringList changed = added(before, allSettings());
    // added() sorts the four rows by name: host, password, port, user name. The password carries
    // the RC2: prefix and never its typed text.
    ASSERT_EQ(changed.size(), 4) << changed.join(u'\n').toStdString();
    EXPECT_EQ(changed[0], "CONFIG PROXY/HOST=proxy.office");
    EXPECT_TRUE(changed[1].startsWith(QStringLiteral("CONFIG PROXY/PASSWORD=RC2:")));
    EXPECT_FALSE(changed[1].contains(QStringLiteral("тайна")));
    EXPECT_EQ(changed[2], "CONFIG PROXY/PORT=3128");
    EXPECT_EQ(changed[3], "CONFIG PROXY/USERNAME=agent");
    // The settings read decrypts it.
    EXPECT_EQ(ProgramSettings().ProxyHost, "proxy.office");
    EXPECT_EQ(ProgramSettings().ProxyPort, 3128);
    EXPECT_EQ(ProgramSettings().ProxyPassword, "тайна");
}

TEST_F(ConfigDialogTest, NetworkOnlyShowsTheWarningAndTheStoredPasswordDecrypted) {
    login(kAdmin);
    // The password is stored encoded with this computer's key. The dialog opened with the
    // network-only flag must show it decoded.
    const QString key = ProxyPasswordKey(dm);
    dm.SetConfig(QStringLiteral("PROXY"), QStringLiteral("PASSWORD"), EncodeProxyPassword(QStringLiteral("p@ss"), key));
    TfmConfig d(nullptr, dm, true);
    d.show();
    EXPECT_EQ(topNodes(d), QStringList{"Настройки сети"});
    EXPECT_TRUE(d.pnWarning->isVisible());
    EXPECT_EQ(d.edProxy_Password->text(), "p@ss");
}

TEST_F(ConfigDialogTest, AnOldClearProxyPasswordIsReadOnceAndKeptEncrypted) {
    login(kAdmin);
    dm.SetConfig(QStringLiteral("PROXY"), QStringLiteral("PASSWORD"), QStringLiteral("clear1"));
    // The load reads the clear value for use and writes it back encrypted. The second load decodes
    // the cipher and leaves it stored unchanged.
    ASSERT_TRUE(dm.LoadConfigPaths());
    EXPECT_EQ(ProgramSettings().ProxyPassword, "clear1");
    const QString stored = config(QStringLiteral("PROXY"), QStringLiteral("PASSWORD"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("RC2:"))) << stored.toStdString();
    ProgramSettings().ProxyPassword.clear();
    ASSERT_TRUE(dm.LoadConfigPaths());
    EXPECT_EQ(ProgramSettings().ProxyPassword, "clear1");
    EXPECT_EQ(config(QStringLiteral("PROXY"), QStringLiteral("PASSWORD")), stored);
    // Under another computer's key the password is lost, never shown as its cipher.
    EXPECT_EQ(DecodeProxyPassword(stored, ProxyPasswordKey(dm)), "clear1");
    EXPECT_EQ(DecodeProxyPassword(stored, QStringLiteral("другой компьютер")), "");
}

// Without the cipher (its library or OpenSSL's legacy provider missing) the password cannot be
// encrypted: it is used, and kept in the clear as it was, until a start that can encrypt it.
TEST_F(ConfigDialogTest, WithoutTheCipherAClearProxyPasswordStaysAsItWas) {
    // In a normal run the test re-launches itself in a process without the legacy ciphers and
    // passes if that run passes. Only that child process goes on below.
    if (!dvtest::runsWithoutLibrary()) {
        QString output;
        EXPECT_TRUE(dvtest::runCurrentTestWithoutLegacyCiphers(&output)) << output.toStdString();
        return;
    }
    // An empty encoding proves that the cipher is really missing in this process.
    ASSERT_EQ(EncodeProxyPassword(QStringLiteral("clear1"), ProxyPasswordKey(dm)), QString());
    login(kAdmin);
    dm.SetConfig(QStringLiteral("PROXY"), QStringLiteral("PASSWORD"), QStringLiteral("clear1"));
    ASSERT_TRUE(dm.LoadConfigPaths());
    EXPECT_EQ(ProgramSettings().ProxyPassword, "clear1");
    EXPECT_EQ(config(QStringLiteral("PROXY"), QStringLiteral("PASSWORD")), "clear1");

    // Nor does a password typed in the dialog replace it with nothing: the user is told.
    TfmConfig d(nullptr, dm, false);
    d.show();
    ASSERT_EQ(d.edProxy_Password->text(), "clear1");
    d.edProxy_Password->setText(QStringLiteral("new2"));
    // Applying a new password that cannot be encrypted gives one warning box, and the old clear
    // value stays stored.
    d.btApply->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].caption, "Внимание");
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("не сохранён"))) << boxes[0].text.toStdString();
    EXPECT_EQ(config(QStringLiteral("PROXY"), QStringLiteral("PASSWORD")), "clear1");
}

TEST_F(ConfigDialogTest, AnAdministratorSeesEveryPageAndTheDefaultsOfUnstoredSettings) {
    login(kAdmin);
    TfmConfig d(nullptr, dm, false);
    d.show();
    // Errors found while the parameters are prepared go to the error log, which is printed on
    // failure.
    ASSERT_FALSE(d.Params().Error()) << errorLog().toStdString();
    EXPECT_EQ(topNodes(d), (QStringList{"Основные", "Единицы измерения", "Местоположение", "Публикация",
                                        "Поля по умолчанию", "Водяные знаки", "Сроки актуальности",
                                        "Уровни открытости", "Настройки сети", "Облачная АТС"}));
    EXPECT_TRUE(d.pnCommon->isVisible());
    EXPECT_TRUE(d.ckCHECK_EXPOSITION->isChecked());
    EXPECT_TRUE(d.ckSHOW_IN_VIEW_FILTER->isChecked());
    EXPECT_TRUE(d.ckSHOW_OBJECT_CONTACT->isVisibleTo(&d));
    // Filling the controls from stored values must not mark any parameter modified, or the Apply
    // below would write them.
    for (int i = 0; i < d.Params().Count(); ++i)
        EXPECT_FALSE(d.Params().Item(i)->Modified()) << d.Params().Item(i)->Param().toStdString();
    // Opacity 0 shows 150; the demo's exposition rows and the defaults of the others show.
    EXPECT_EQ(d.trOpacity->value(), 150);
    EXPECT_EQ(d.edExposition.value(QStringLiteral("HOUSE_SALE"))->value(), 100);
    EXPECT_EQ(d.edExposition.value(QStringLiteral("FLAT_SALE"))->value(), 90);
    EXPECT_EQ(d.edExposition.value(QStringLiteral("COMMERCE_DEMAND_RENT"))->value(), 180);
    EXPECT_EQ(d.edDefaultFields.value(3)->text(), "304|305");
    EXPECT_TRUE(d.btRightBottom->isChecked());
    EXPECT_EQ(d.laMultiListing.first()->text(), "В Radizuzod e ZE:");
    // The partner sites of the agency's city, less the multi-listing network.
    TTreeViewParam* sites = d.Params().FindByControl(d.tvPUBLISH_PARTNER_IDS)->TreeParam();
    EXPECT_EQ(sites->Model()->NodeCount(), 2);
    EXPECT_EQ(sites->FindNode(1663), nullptr);

    // Nothing changed, nothing written.
    const QStringList before = allSettings();
    // Apply with nothing changed writes no row, shows no box and sends nothing to the server stub.
    d.btApply->click();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(added(before, allSettings()), QStringList{});
    EXPECT_TRUE(server.sentRows.isEmpty());
}

TEST_F(ConfigDialogTest, AllColleaguesTickedStoresTheirIdsWithoutZeroAndTheRoubleGivesTheRentRouble) {
    login(kAdmin);
    // Currencies the user has not chosen yet, so that ticking the rouble is a change.
    exec(QStringLiteral("DELETE FROM DBUSER_CONFIG WHERE DBUSER_ID=101 AND SECTION='DEFAULT' AND "
                        "PARAM IN ('PRICE_CURRENCY_ID', 'RENT_CURRENCY_ID')"));
    TfmConfig d(nullptr, dm, false);
    d.show();
    // Ticking the first item, Все, and emitting clicked ticks every colleague. The stored list
    // then holds the colleague ids 102, 103 and 101, without the 0 that stands for Все.
    TekCheckedComboBox* box = d.cbOBJECT_ACCESS_AGENT_IDS;
    ASSERT_EQ(box->itemText(0), "Все");
    box->SetChecked(0, true);
    box->setCurrentIndex(0);
    emit box->clicked();
    for (int i = 0; i < box->count(); ++i)
        EXPECT_TRUE(box->GetChecked(i)) << i;
    EXPECT_EQ(box->CheckedText(), "Все");

    TTreeViewParam* currency = d.Params().FindByControl(d.tvCurrency_Id)->TreeParam();
    ASSERT_NE(currency->FindNode(1172), nullptr);
    EXPECT_EQ(currency->FindNode(1172)->Data.Caption, "рубли (р.)");
    // Checking price currency 1172 stores that id and also sets the rent currency to 1180. Later,
    // checking 1174 gives rent currency 1182.
    currency->Model()->SetCheckState(currency->FindNode(1172), Qt::Checked);

    d.btApply->click();
    EXPECT_TRUE(boxes.isEmpty()) << errorLog().toStdString();
    EXPECT_EQ(userConfig(QStringLiteral("DEFAULT"), QStringLiteral("OBJECT_ACCESS_AGENT_IDS")), "102|103|101");
    EXPECT_EQ(userConfig(QStringLiteral("DEFAULT"), QStringLiteral("PRICE_CURRENCY_ID")), "1172");
    EXPECT_EQ(userConfig(QStringLiteral("DEFAULT"), QStringLiteral("RENT_CURRENCY_ID")), "1180");
    EXPECT_TRUE(box->GetChecked(0)); // ticked again after the save
    EXPECT_EQ(UserSettings().RentCurrencyId, 1180); // the user settings were read again

    currency->Model()->SetCheckState(currency->FindNode(1174), Qt::Checked);
    d.btOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(userConfig(QStringLiteral("DEFAULT"), QStringLiteral("RENT_CURRENCY_ID")), "1182");
}

TEST_F(ConfigDialogTest, AgencySettingsAreSentAndARefusalKeepsTheDialogOpen) {
    login(kAdmin);
    TfmConfig d(nullptr, dm, false);
    // Stands in for the default-fields editor of data class 3. It receives the stored 304|305 and
    // returns 305, which marks the control modified.
    d.defaultFieldsEditor = [](QWidget*, int dataClass, QString& text) {
        EXPECT_EQ(dataClass, 3);
        EXPECT_EQ(text, "304|305");
        text = QStringLiteral("305");
        return true;
    };
    d.show();
    d.btEditDefault.value(3)->click();
    EXPECT_TRUE(d.Params().FindByControl(d.edDefaultFields.value(3))->Modified());
    // The stub refuses the upload, so OK shows one error box, the dialog stays open and the agency
    // value stays 304|305. Once the stub accepts, the second OK stores 305.
    server.accept = false;
    d.btOk->click();
    EXPECT_NE(d.result(), QDialog::Accepted);
    ASSERT_EQ(boxes.size(), 1); // the generic error box
    EXPECT_EQ(agencyConfig(QStringLiteral("DEFAULT_EDIT"), QStringLiteral("FLAT")), "304|305");

    server.accept = true;
    d.btOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(agencyConfig(QStringLiteral("DEFAULT_EDIT"), QStringLiteral("FLAT")), "305");
    EXPECT_EQ(server.sentRows.size(), 2);
}

TEST_F(ConfigDialogTest, ASubRegionOrACityIsStoredAsTheDefaultCityAndEachClearsTheOther) {
    login(kAdmin);
    // The user's default region 54 and city 5401 are stored first, so the dialog opens with both
    // chosen and no sub-region.
    for (const char* row : {"'REGION_ID', '54'", "'CITY_ID', '5401'"})
        exec(QStringLiteral("UPDATE OR INSERT INTO DBUSER_CONFIG (DBUSER_ID, SECTION, PARAM, VAL) VALUES (101, "
                            "'DEFAULT', %1) MATCHING (DBUSER_ID, SECTION, PARAM)")
                 .arg(QLatin1String(row)));
    // setCurrentIndex alone does not emit activated, which is the signal the dialog handles, so
    // both are done as a user's choice would do them.
    auto choose = [](QComboBox* box, const QString& text) {
        const int i = box->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
        emit box->activated(i);
    };
    {
        TfmConfig d(nullptr, dm, false);
        d.show();
        EXPECT_EQ(d.cbRegion_Id->currentText(), "Приречная обл.");
        EXPECT_EQ(d.cbCity_Id->currentText(), "Приреченск");
        EXPECT_EQ(d.cbSubRegion_Id->currentIndex(), -1);
        // Choosing a sub-region resets the city to "-", and the sub-region's id 5410 is stored as
        // CITY_ID.
        choose(d.cbSubRegion_Id, QStringLiteral("Заречный р-н"));
        EXPECT_EQ(d.cbCity_Id->currentText(), "-");
        d.btOk->click();
    }
    EXPECT_EQ(userConfig(QStringLiteral("DEFAULT"), QStringLiteral("CITY_ID")), "5410");
    TfmConfig d(nullptr, dm, false);
    d.show();
    EXPECT_EQ(d.cbSubRegion_Id->currentText(), "Заречный р-н");
    // The reverse: choosing a city resets the sub-region, and the city's 5402 replaces 5410.
    choose(d.cbCity_Id, QStringLiteral("Заозёрск"));
    EXPECT_EQ(d.cbSubRegion_Id->currentText(), "-");
    d.btApply->click();
    EXPECT_EQ(userConfig(QStringLiteral("DEFAULT"), QStringLiteral("CITY_ID")), "5402");
    // Cancelling after "Применить" keeps what was applied.
    d.btCancel->click();
    EXPECT_EQ(userConfig(QStringLiteral("DEFAULT"), QStringLiteral("CITY_ID")), "5402");
}

TEST_F(ConfigDialogTest, StoredAlignmentsChooseTheirPositionButton) {
    login(kAdmin);
    // Each case pairs a stored horizontal and vertical alignment with the position button that
    // Prepare must check.
    struct Case {
        const char* h;
        const char* v;
        const char* button;
    } cases[] = {{"0", "1", "btRightBottom"}, {"1", "2", "btCenter"}, {"2", "0", "btRightTop"},
                 {"0", "0", "btLeftTop"},    {"0", "2", "btLeftBottom"}};
    for (const Case& c : cases) {
        dm.SetAgencyConfig(QStringLiteral("WATERMARK"), QStringLiteral("HORIZONTAL_ALIGN"), QString::fromLatin1(c.h));
        dm.SetAgencyConfig(QStringLiteral("WATERMARK"), QStringLiteral("VERTICAL_ALIGN"), QString::fromLatin1(c.v));
        TfmConfig d(nullptr, dm, false);
        // Prepare fills the controls without showing the dialog.
        ASSERT_TRUE(d.Prepare());
        auto* button = d.findChild<QPushButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isChecked()) << c.h << c.v;
    }
}

TEST_F(ConfigDialogTest, DocumentsMoveOntoAFolderThatCannotBeWrittenKeepsEverything) {
    login(kAdmin);
    QTemporaryDir root;
    // The FILES folder lies inside the documents folder "old", so moving the documents takes it
    // along.
    const QString files = root.path() + QStringLiteral("/old/FILES/");
    ASSERT_TRUE(QDir().mkpath(files + QStringLiteral("Квартиры")));
    QFile a(files + QStringLiteral("Квартиры/план.pdf")), b(files + QStringLiteral("договор.doc"));
    ASSERT_TRUE(a.open(QIODevice::WriteOnly) && a.write("plan") == 4);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly) && b.write("deal") == 4);
    a.close();
    b.close();
    dm.SetConfig(QStringLiteral("DIRECTORIES"), QStringLiteral("FILES"), files);
    dm.SetConfig(QStringLiteral("DIRECTORIES"), QStringLiteral("DOCUMENTS"), root.path() + QStringLiteral("/old/"));
    ASSERT_TRUE(dm.LoadConfigPaths());
    // A plain file in the way: nothing can be written beneath it.
    QFile blocker(root.path() + QStringLiteral("/blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    {
        TfmConfig d(nullptr, dm, false);
        d.show();
        // No folder can be made under a plain file, so the move fails. The save still succeeds
        // with one warning, the files stay where they were, and both stored paths keep their old
        // values.
        d.edDirectories_Documents->setText(root.path() + QStringLiteral("/blocker/docs/"));
        d.btOk->click();
        EXPECT_EQ(d.result(), QDialog::Accepted); // the move does not fail the save
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].caption, "Внимание");
        EXPECT_TRUE(boxes[0].text.startsWith(u"Не удалось перенести файлы из папки '"_qs + files));
    }
    EXPECT_TRUE(QFile::exists(files + QStringLiteral("Квартиры/план.pdf")));
    EXPECT_TRUE(QFile::exists(files + QStringLiteral("договор.doc")));
    EXPECT_EQ(config(QStringLiteral("DIRECTORIES"), QStringLiteral("FILES")), files);
    EXPECT_EQ(config(QStringLiteral("DIRECTORIES"), QStringLiteral("DOCUMENTS")), root.path() + QStringLiteral("/old/"));
    EXPECT_EQ(ProgramSettings().FilesFolder, files);

    // Onto a folder that can be written the documents move and the program follows them; on
    // one file system the folder is renamed, so the files stay the same files.
    struct stat before {};
    // Records the file's inode before the move; the same inode afterwards shows a rename rather
    // than a copy.
    ASSERT_EQ(::stat(QFile::encodeName(files + QStringLiteral("договор.doc")).constData(), &before), 0);
    boxes.clear();
    TfmConfig d(nullptr, dm, false);
    d.show();
    d.edDirectories_Documents->setText(root.path() + QStringLiteral("/new/"));
    d.btOk->click();
    EXPECT_TRUE(boxes.isEmpty());
    const QString moved = root.path() + QStringLiteral("/new/FILES/");
    EXPECT_EQ(config(QStringLiteral("DIRECTORIES"), QStringLiteral("FILES")), moved);
    EXPECT_EQ(ProgramSettings().FilesFolder, moved);
    QFile plan(moved + QStringLiteral("Квартиры/план.pdf"));
    ASSERT_TRUE(plan.open(QIODevice::ReadOnly));
    EXPECT_EQ(plan.readAll(), "plan");
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(moved + QStringLiteral("договор.doc")).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_FALSE(QDir(files).exists());

    // A new folder that exists already takes copies of the files.
    boxes.clear();
    // The target FILES folder exists before the move, so the files are copied into it and the
    // previous folder is removed.
    const QString again = root.path() + QStringLiteral("/again/FILES/");
    ASSERT_TRUE(QDir().mkpath(again));
    TfmConfig e(nullptr, dm, false);
    e.show();
    e.edDirectories_Documents->setText(root.path() + QStringLiteral("/again/"));
    e.btOk->click();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(ProgramSettings().FilesFolder, again);
    EXPECT_TRUE(QFile::exists(again + QStringLiteral("Квартиры/план.pdf")));
    EXPECT_FALSE(QDir(moved).exists());
}

TEST_F(ConfigDialogTest, TheProxyImportReadsTheEnvironment) {
    login(kAdmin);
    TfmConfig d(nullptr, dm, false);
    QMap<QString, QString> env;
    // The dialog reads environment variables through this hook, so each insert below changes what
    // the next import sees.
    d.environment = [&env](const char* name) { return env.value(QString::fromLatin1(name)); };
    d.show();
    d.btGetProxyFromReestr->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Настройки прокси сервера не обнаружены!");
    EXPECT_EQ(boxes[0].caption, "Информация");

    env.insert(QStringLiteral("http_proxy"), QStringLiteral("http://agent:pw@proxy.office:3128/"));
    d.btGetProxyFromReestr->click();
    EXPECT_EQ(d.edProxy_Host->text(), "proxy.office");
    EXPECT_EQ(d.edProxy_Port->text(), "3128");

    // The variable inserted later is the one the import uses. Its port "port" is not a number, so
    // a conversion error is logged and the port field stays 3128.
    env.insert(QStringLiteral("HTTPS_PROXY"), QStringLiteral("gate:port"));
    d.btGetProxyFromReestr->click();
    EXPECT_EQ(d.edProxy_Host->text(), "gate");
    EXPECT_EQ(d.edProxy_Port->text(), "3128");
    EXPECT_TRUE(errorLog().contains(QStringLiteral("EConvertError"))) << errorLog().toStdString();

    // A host without a port gives port 0.
    env.insert(QStringLiteral("https_proxy"), QStringLiteral("bare-host"));
    d.btGetProxyFromReestr->click();
    EXPECT_EQ(d.edProxy_Host->text(), "bare-host");
    EXPECT_EQ(d.edProxy_Port->text(), "0");
}

TEST_F(ConfigDialogTest, LevelPagesListTheLevelsOfTheKindAndAnEditMarksThemForUpload) {
    login(kAdmin);
    // The program's list of every level, read at the login; cards hold its levels.
    TPublicLevelList all(dm.DBUpdateTransaction);
    TPublicLevelList::setInstance(&all);
    all.Load(0);
    const TPublicLevel* deleted = all.FindById(1010000002);
    ASSERT_NE(deleted, nullptr);
    ASSERT_TRUE(deleted->HasField(QStringLiteral("PRICE_FULL")));
    TfmConfig d(nullptr, dm, false);
    QList<std::tuple<qint64, QString, int, bool, bool>> opened;
    // Records each call. For level 1020000001 it writes the field list an editor would save,
    // adding ROOM_COUNT. It always reports 1010000002 as the saved id, so the grid reselects that
    // level.
    d.levelEditor = [&](QWidget*, qint64& id, const QString& name, int dc, bool editable, bool copy) {
        opened << std::tuple{id, name, dc, editable, copy};
        // What the editor stores: "Для партнёров" opens the rooms too.
        if (id == 1020000001)
            exec(QStringLiteral("UPDATE PUBLIC_LEVEL SET FIELD_IDS = '305|306|' || (SELECT ID FROM REFERENCE_VIEW_FIELD "
                                "WHERE DATA_CLASS=3 AND FIELD_NAME='ROOM_COUNT') WHERE ID=1020000001"));
        id = 1010000002;
        return true;
    };
    d.show();
    QTreeWidgetItem* setup = node(d, QStringLiteral("Настройка"));
    ASSERT_NE(setup, nullptr);
    // The first child of Настройка is the page for Квартир, data class 3; its grid lists that
    // kind's levels by name.
    d.tvConfigNavigator->setCurrentItem(setup->child(0));
    EXPECT_TRUE(d.pnConfigPublicLevel->isVisible());
    EXPECT_EQ(d.gbConfigPublicLevel->title(), "Настройка уровней открытости для Квартир");
    QStringList names;
    for (int i = 0; i < d.gdConfigPublicLevelObject->topLevelItemCount(); ++i)
        names << d.gdConfigPublicLevelObject->topLevelItem(i)->text(0);
    EXPECT_EQ(names, (QStringList{"Без адреса", "Без контактов", "Для коллег", "Для партнёров", "Для сайта",
                                  "Коллегам агентства"}));

    // Another author's level: edited read-only and never deleted.
    d.gdConfigPublicLevelObject->setCurrentItem(d.gdConfigPublicLevelObject->topLevelItem(3));
    d.findChild<QPushButton*>(QStringLiteral("btObjectLevel3"))->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Нельзя удалять уровень открытости другого пользователя");
    d.findChild<QPushButton*>(QStringLiteral("btObjectLevel2"))->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], std::tuple(qint64(1020000001), QStringLiteral("Для партнёров"), 3, false, false));
    EXPECT_TRUE(PublicLevelsChanged);
    // The grid was reloaded with the saved level selected.
    EXPECT_EQ(d.gdConfigPublicLevelObject->currentItem()->text(0), "Без адреса");

    // Button 0 on the demand page opens a new level: id 0, name Новый, data class 4, editable, not
    // a copy.
    d.findChild<QPushButton*>(QStringLiteral("btDemandLevel0"))->click();
    EXPECT_EQ(opened[1], std::tuple(qint64(0), QStringLiteral("Новый"), 4, true, false));

    // Deleting his own level asks first.
    boxes.clear();
    // Answering Yes deletes the user's own level 1010000002 at once, leaving five rows in the
    // grid.
    boxAnswer = QMessageBox::Yes;
    d.gdConfigPublicLevelObject->setCurrentItem(d.gdConfigPublicLevelObject->topLevelItem(0));
    d.findChild<QPushButton*>(QStringLiteral("btObjectLevel3"))->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Вы действительно хотите удалить уровень открытости 'Без адреса'");
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PUBLIC_LEVEL WHERE ID=1010000002")), "0");
    EXPECT_EQ(d.gdConfigPublicLevelObject->topLevelItemCount(), 5);

    d.btOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // OK uploads the changed levels in a single upload.
    EXPECT_EQ(server.levelUploads, 1);
    // The program's list follows what was saved: the deleted level hides everything from whoever
    // still holds it, the changed one opens what it lists now.
    EXPECT_EQ(all.FindById(1010000002), nullptr);
    EXPECT_FALSE(deleted->HasField(QStringLiteral("PRICE_FULL")));
    ASSERT_NE(all.FindById(1020000001), nullptr);
    EXPECT_TRUE(all.FindById(1020000001)->HasField(QStringLiteral("ROOM_COUNT")));
    EXPECT_TRUE(PublicFieldVisible(QStringLiteral("1020000001"), QStringLiteral("ROOM_COUNT")));
    TPublicLevelList::setInstance(nullptr);
}

TEST_F(ConfigDialogTest, AWatermarkLoadedIsShrunkShownAndStoredAsPng) {
    login(kAdmin);
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("mark.png")), junk = dir.filePath(QStringLiteral("mark.jpg"));
    // A 1000×500 picture must be shrunk. It is shown and stored at 880×440, which keeps the 2:1
    // ratio.
    QImage mark(1000, 500, QImage::Format_ARGB32);
    mark.fill(Qt::red);
    ASSERT_TRUE(mark.save(big));
    QFile bad(junk);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly) && bad.write("no picture") > 0);
    bad.close();
    QString chosen = junk;
    TfmConfig d(nullptr, dm, false);
    // Stands in for the file chooser and returns whatever chosen holds at the time of the call.
    d.choosePictureFile = [&chosen](QWidget*) { return chosen; };
    d.show();
    const QImage plain = d.imPreview->pixmap().toImage();
    EXPECT_FALSE(d.btLoadWaterMark->isEnabled());

    // Ticking without a picture loads one; an unreadable file leaves the box unticked.
    d.ckUseWatermark->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Не удалось загрузить изображение водяного знака!");
    EXPECT_FALSE(d.ckUseWatermark->isChecked());

    chosen = big;
    // With a readable picture the box becomes ticked, the opacity slider is enabled and the
    // preview changes.
    d.ckUseWatermark->click();
    EXPECT_TRUE(d.ckUseWatermark->isChecked());
    EXPECT_EQ(d.WatermarkPicture().size(), QSize(880, 440));
    EXPECT_TRUE(d.trOpacity->isEnabled());
    EXPECT_NE(d.imPreview->pixmap().toImage(), plain);

    // The centre button stores 1 for both alignments, and the picture is stored under the file
    // name watermark.png.
    d.btCenter->click();
    d.btOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(agencyConfig(QStringLiteral("WATERMARK"), QStringLiteral("USE")), "True");
    EXPECT_EQ(agencyConfig(QStringLiteral("WATERMARK"), QStringLiteral("HORIZONTAL_ALIGN")), "1");
    EXPECT_EQ(agencyConfig(QStringLiteral("WATERMARK"), QStringLiteral("VERTICAL_ALIGN")), "1");
    EXPECT_EQ(agencyConfig(QStringLiteral("WATERMARK"), QStringLiteral("WATERMARK")), "watermark.png");
    // Reloading the agency settings reads the picture back at its shrunk size.
    ASSERT_TRUE(dm.LoadAgencyConfig());
    EXPECT_EQ(AgencySettings().Watermark.size(), QSize(880, 440));
}

} // namespace
