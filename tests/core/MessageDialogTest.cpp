/*
 * Checks the message dialog TfmMessage, its Show helpers and the record-removal dialog
 * TfmDeleteOwnMessage. Some tests build a dialog directly and inspect its captions and geometry.
 * Others call a blocking Show function after whenShown has queued a click or close, which runs
 * once the modal dialog is active. The answerer test replaces the dialogs and checks the requests
 * the helpers build.
 */
#include "support/Printers.h"

#include "core/ui/MessageDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Captions in Buttons order, which is the order of the result codes.
QStringList captionsOf(const TfmMessage& dlg) {
    QStringList texts;
    for (const QPushButton* b : dlg.Buttons)
        texts << b->text();
    return texts;
}

// Runs the action on the modal dialog once it is up (the routine under test is blocked in it).
void whenShown(std::function<void(QDialog*)> action) {
    // A zero-delay timer fires inside the modal loop the Show call starts, by which time the
    // dialog is the active modal widget.
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        action(dialog);
    });
}

// Own captions pair with the result codes in order; a code with no own caption takes its default.
// Here code 2 gets "Отмена".
TEST(MessageDialog, OwnCaptionsAndDefaultsInTheButtonsOrder) {
    TfmMessage dlg(nullptr, QStringLiteral("Текст"), QStringLiteral("Заголовок"),
                   {QStringLiteral("Продолжить")}, {1, 2}, MsgIcon::Question, false);
    EXPECT_EQ(captionsOf(dlg), (QStringList{"Продолжить", "Отмена"}));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Заголовок"));
    EXPECT_EQ(dlg.CheckBox, nullptr);

    // Empty captions take the defaults; codes without a default show no text.
    TfmMessage all(nullptr, QStringLiteral("Текст"), QString(), {QString(), QStringLiteral("Сохранить")},
                   {1, 2, 3, 4, 5, 9}, MsgIcon::None, false);
    // Worked case: the empty first caption makes code 1 "OK", code 2 takes "Сохранить", codes 3 to
    // 5 fall back to their defaults, and code 9 has no default, so its button is blank.
    EXPECT_EQ(captionsOf(all), (QStringList{"OK", "Сохранить", "Да", "Нет", "Повтор", ""}));
    // One row, centred, the first button active.
    const int u = all.ScaleValue(10);
    for (qsizetype i = 1; i < all.Buttons.size(); ++i) {
        EXPECT_EQ(all.Buttons[i]->y(), all.Buttons[0]->y());
        EXPECT_EQ(all.Buttons[i]->x(), all.Buttons[i - 1]->geometry().right() + 1 + u);
    }
    EXPECT_EQ(all.Buttons.first()->x(), all.width() - 1 - all.Buttons.last()->geometry().right());
    EXPECT_GE(all.Buttons[0]->width(), all.ScaleValue(75));
    EXPECT_EQ(all.focusWidget(), all.Buttons.first());
}

TEST(MessageDialog, ButtonsAndTheCloseButtonAnswerTheirCodes) {
    const QList<int> results{1, 2};
    // Button 0 answers the first result code (1), and button 1 the second (2).
    whenShown([](QDialog* d) { d->findChildren<QPushButton*>().at(0)->click(); });
    EXPECT_EQ(ShowMessageDlg(nullptr, QStringLiteral("Продолжить?"), QString(),
                             {QStringLiteral("Продолжить")}, results, MsgIcon::Question),
              1);
    whenShown([](QDialog* d) { d->findChildren<QPushButton*>().at(1)->click(); });
    EXPECT_EQ(ShowMessageDlg(nullptr, QStringLiteral("Продолжить?"), QString(),
                             {QStringLiteral("Продолжить")}, results, MsgIcon::Question),
              2);
    // The window's close button.
    whenShown([](QDialog* d) { d->close(); });
    EXPECT_EQ(ShowMessageDlg(nullptr, QStringLiteral("Продолжить?"), QString(),
                             {QStringLiteral("Продолжить")}, {MsgDlgYes, MsgDlgNo}, MsgIcon::Question),
              2);
}

TEST(MessageDialog, CheckBoxStateIsReturned) {
    for (bool tick : {true, false}) {
        whenShown([tick](QDialog* d) {
            auto* box = d->findChild<QCheckBox*>();
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), QStringLiteral("Не выводить в дальнейшем это сообщение."));
            box->setChecked(tick);
            d->findChildren<QPushButton*>().at(0)->click();
        });
        // Starts opposite to the tick, so the test sees the value written in both directions.
        bool ticked = !tick;
        EXPECT_EQ(ShowMessageDlgCheck(nullptr, QStringLiteral("Текст"), QString(), {}, {MsgDlgOk},
                                      MsgIcon::Information, ticked),
                  MsgDlgOk);
        EXPECT_EQ(ticked, tick);
    }
    // The dialog is at least as wide as the check box with its caption.
    TfmMessage dlg(nullptr, QStringLiteral("Да?"), QString(), {}, {MsgDlgYes}, MsgIcon::None, true);
    ASSERT_NE(dlg.CheckBox, nullptr);
    // The check box fits the dialog, its caption fits the box, and the buttons sit below it.
    EXPECT_GE(dlg.width(), dlg.CheckBox->geometry().right());
    EXPECT_GE(dlg.CheckBox->width(), dlg.CheckBox->fontMetrics().horizontalAdvance(
                                         QStringLiteral("Не выводить в дальнейшем это сообщение.")));
    EXPECT_GT(dlg.Buttons[0]->y(), dlg.CheckBox->geometry().bottom());
}

TEST(MessageDialog, LongTextWrapsWithinTheCap) {
    TfmMessage shortText(nullptr, QStringLiteral("Коротко."), QString(), {}, {MsgDlgOk}, MsgIcon::Warning,
                         false);
    const int line = shortText.laText->height();
    EXPECT_LT(shortText.laText->width(), shortText.ScaleValue(550));
    // The label stands right of the icon.
    EXPECT_GT(shortText.laText->x(), shortText.imICO->geometry().right());

    QString text;
    // Forty words run past the width cap, forcing a wrap.
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("слово%1 ").arg(i);
    TfmMessage longText(nullptr, text, QString(), {}, {MsgDlgOk}, MsgIcon::Warning, false);
    const int cap = longText.ScaleValue(550);
    // The label is held at the cap and grows downwards to heightForWidth at that width, making the
    // dialog taller than the short one.
    EXPECT_EQ(longText.laText->width(), cap);
    EXPECT_GE(longText.laText->height(), 2 * line);
    EXPECT_EQ(longText.laText->height(), longText.laText->heightForWidth(cap));
    EXPECT_LE(longText.width(), longText.laText->geometry().right() + 1 + 2 * longText.ScaleValue(10));
    EXPECT_GT(longText.height(), shortText.height());
    EXPECT_GT(longText.Buttons[0]->y(), longText.laText->geometry().bottom());
}

TEST(MessageDialog, TestsAnswerTheDialogs) {
    QList<TMessageDlgRequest> asked;
    SetMessageDlgAnswerer([&](const TMessageDlgRequest& r) {
        asked << r;
        // Answers with the last result code and a ticked box, without showing any dialog.
        return TMessageDlgAnswer{r.results.last(), true};
    });
    bool ticked = false;
    EXPECT_EQ(ShowMessageDlgCheck(nullptr, QStringLiteral("Текст"), QStringLiteral("Заголовок"),
                                  {QStringLiteral("Продолжить")}, {1, 2}, MsgIcon::Question, ticked),
              2);
    EXPECT_TRUE(ticked);
    // The answerer returns 2, the last code of {6, 7, 2}, which ShowDeleteOwnMessage reports as 3,
    // the same answer as its Cancel button.
    EXPECT_EQ(ShowDeleteOwnMessage(nullptr, 4, 1, 77), 3);
    SetMessageDlgAnswerer({});
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].buttons, (QStringList{"Продолжить", "Отмена"}));
    EXPECT_EQ(asked[0].text, QStringLiteral("Текст"));
    EXPECT_EQ(asked[0].caption, QStringLiteral("Заголовок"));
    EXPECT_TRUE(asked[0].withCheck);
    EXPECT_EQ(asked[1].caption, QStringLiteral("Информация"));
    EXPECT_EQ(asked[1].buttons, (QStringList{"Подтвердить заявку", "Снять заявку", "Отмена"}));
    EXPECT_EQ(asked[1].results, (QList<int>{6, 7, 2}));
}

TEST(DeleteOwnMessage, TextsFollowTheKindOfRecord) {
    // Kind 3 gives the texts for an offer, and kind 4 those for a demand; the buttons differ only
    // in their noun.
    TfmDeleteOwnMessage offer(nullptr, 3, 1, 10);
    EXPECT_EQ(offer.windowTitle(), QStringLiteral("Информация"));
    EXPECT_EQ(offer.laText->text(),
              QStringLiteral("Объявление, из которого был создан этот объект убрано оператором "
                             "из базы данных частных объявлений."));
    EXPECT_EQ(offer.btConfirm->text(), QStringLiteral("Подтвердить предложение"));
    EXPECT_EQ(offer.btDeactivate->text(), QStringLiteral("Снять предложение"));
    EXPECT_EQ(offer.btCancel->text(), QStringLiteral("Отмена"));
    EXPECT_TRUE(offer.btConfirm->isDefault());
    TfmDeleteOwnMessage demand(nullptr, 4, 1, 10);
    EXPECT_EQ(demand.laText->text(), QStringLiteral("Объявление, из которого была создана эта заявка убрано "
                                                    "оператором из базы данных частных объявлений."));
    EXPECT_EQ(demand.btConfirm->text(), QStringLiteral("Подтвердить заявку"));
    EXPECT_EQ(demand.btDeactivate->text(), QStringLiteral("Снять заявку"));
}

TEST(DeleteOwnMessage, AnswersOfTheButtonsAndOfClosing) {
    struct Case {
        const char* button; // none: the window is closed
        int answer;
    };
    for (const Case& c :
         {Case{"btConfirm", 1}, Case{"btDeactivate", 2}, Case{"btCancel", 3}, Case{nullptr, 3}}) {
        // c is captured by reference; it stays alive until the Show call returns.
        whenShown([&c](QDialog* d) {
            if (c.button)
                d->findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
            else
                d->close();
        });
        // Closing the window answers 3, the same as Cancel.
        EXPECT_EQ(ShowDeleteOwnMessage(nullptr, 3, 1, 10), c.answer) << (c.button ? c.button : "closed");
    }
}

} // namespace
