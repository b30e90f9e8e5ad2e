// Where the program places its large windows on a screen of 1600 by 1000 pixels: the whole window
// with its frame and title bar's buttons on the screen where it fits, the title bar's left end
// where it does not.
#include "WindowPlacement.h"

#include "support/DemoIds.h"

class SmallScreenPlacementTest : public WindowPlacementTest {
protected:
    void storeUserValue(const char* section, const char* param, int value) {
        sql(QStringLiteral(
                "UPDATE OR INSERT INTO DBUSER_CONFIG (DBUSER_ID, SECTION, PARAM, VAL) VALUES (%1, '%2', "
                "'%3', '%4')")
                .arg(dvtest::demo::kIvanov)
                .arg(QLatin1String(section), QLatin1String(param))
                .arg(value));
    }
    // IVANOV logged in with his main window where he left it and the commercial list shown, as
    // the navigator shows it.
    void startWithTheCommercialList(const QRect& mainWindow) {
        storeUserValue("MAIN_WINDOW_SIZE", "LEFT", mainWindow.left());
        storeUserValue("MAIN_WINDOW_SIZE", "TOP", mainWindow.top());
        storeUserValue("MAIN_WINDOW_SIZE", "WIDTH", mainWindow.width());
        storeUserValue("MAIN_WINDOW_SIZE", "HEIGHT", mainWindow.height());
        start("IVANOV", "agent1");
        ASSERT_TRUE(settled(window.get()));
        ASSERT_EQ(text(window->geometry()), text(mainWindow));
        list = TFormManager::instance()->ShowView(window->pnMain, DC_COMMERCE, 1, true);
        ASSERT_NE(list, nullptr);
    }
    // A click on the window's toolbar button of the action, through the X server.
    void clickToolButton(QWidget* w, const char* action) {
        auto* a = w->findChild<QAction*>(QLatin1String(action));
        ASSERT_NE(a, nullptr) << action;
        QWidget* button = nullptr;
        for (QToolBar* bar : w->findChildren<QToolBar*>())
            if (QWidget* b = bar->widgetForAction(a); b && b->isVisible())
                button = b;
        ASSERT_NE(button, nullptr) << action;
        clickAt(button->mapToGlobal(button->rect().center()));
    }
    void saveScreen(const QString& name) {
        if (!qEnvironmentVariableIsEmpty("DV_SCREENSHOT_DIR"))
            window->screen()->grabWindow(0).save(qEnvironmentVariable("DV_SCREENSHOT_DIR") + u'/' + name +
                                                 QStringLiteral(".png"));
    }

    TViewFormBase* list = nullptr;
};

// IVANOV opens his commercial offer from the list and clones it: the clone opens 20 pixels right
// of and below the editor, which would put its right end, and the title bar's buttons with it,
// past the screen's right edge; it opens whole on the screen instead, and so does the first.
TEST_F(SmallScreenPlacementTest, ASecondCommerceEditorOpensWholeOnTheScreen) {
    needWindowManager();
    if (IsSkipped() || HasFatalFailure())
        return;
    startWithTheCommercialList(QRect(102, 60, 1300, 850));
    if (HasFatalFailure())
        return;
    // What a double click on the record's row asks for.
    TEditFormBase* first =
        TFormManager::instance()->OpenEditForm(list, DC_COMMERCE, dvtest::demo::kCommerce, false);
    ASSERT_NE(first, nullptr) << takeBoxes().toStdString();
    ASSERT_TRUE(settled(first));
    const QRect area = screenArea(first);
    EXPECT_TRUE(area.contains(first->frameGeometry()))
        << text(first->frameGeometry()) << " on " << text(area);

    clickToolButton(first, "acClone");
    TEditFormBase* second = nullptr;
    ASSERT_TRUE(dvtest::WaitUntil([&] {
        second = qobject_cast<TEditFormBase*>(QApplication::activeWindow());
        return second && second != first;
    })) << takeBoxes().toStdString();
    ASSERT_TRUE(settled(second));
    saveScreen(QStringLiteral("screen-second-commerce-editor"));
    // The cascade's place would not do: the test is about a window that does not fit there.
    const QRect cascade(first->frameGeometry().topLeft() + QPoint(20, 20), second->frameGeometry().size());
    ASSERT_GT(cascade.right(), area.right()) << text(cascade) << " on " << text(area);
    EXPECT_TRUE(area.contains(second->frameGeometry()))
        << text(second->frameGeometry()) << " on " << text(area);
    // Only as far as the edge needs.
    EXPECT_EQ(second->frameGeometry().right(), area.right());
    EXPECT_EQ(second->frameGeometry().top(), cascade.top());
    second->close();
    first->close();
}

// An editor whose stored width is larger than the screen keeps that width and opens with its
// frame's left end, where the title bar starts, at the screen's left edge.
TEST_F(SmallScreenPlacementTest, AnEditorWiderThanTheScreenOpensFromItsLeftEnd) {
    needWindowManager();
    if (IsSkipped() || HasFatalFailure())
        return;
    storeUserValue("ESTATE_WINDOW_SIZE", "WIDTH", 1800);
    startWithTheCommercialList(QRect(102, 60, 1300, 850));
    if (HasFatalFailure())
        return;
    TEditFormBase* editor =
        TFormManager::instance()->OpenEditForm(list, DC_COMMERCE, dvtest::demo::kCommerce, false);
    ASSERT_NE(editor, nullptr) << takeBoxes().toStdString();
    ASSERT_TRUE(settled(editor));
    saveScreen(QStringLiteral("screen-wide-commerce-editor"));
    const QRect area = screenArea(editor);
    const QRect frame = editor->frameGeometry();
    EXPECT_EQ(editor->width(), 1800);
    EXPECT_EQ(frame.left(), area.left()) << text(frame) << " on " << text(area);
    EXPECT_GE(frame.top(), area.top()) << text(frame);
    EXPECT_LE(frame.bottom(), area.bottom()) << text(frame);
    editor->close();
}
