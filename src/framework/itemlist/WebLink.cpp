/*
 * Turns link and address texts into desktop URLs and hands them to QDesktopServices. A web text
 * opens only after WebLinkUrl accepts it, and an e-mail address becomes a mailto URL whose path is
 * the whole text. A just-written file opens through an optional opener; when that fails, the
 * failure is logged and the user may open the file's folder. Each open function builds its URL
 * first and hands on only a valid one.
 */
#include "framework/itemlist/WebLink.h"

#include "core/base/ErrorLog.h"
#include "platform/MessageBox.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

QUrl WebLinkUrl(const QString& text) {
    // fromUserInput adds the http scheme to a bare host name and turns a local path into a file
    // URL, which the scheme test below then turns away.
    const QUrl url = QUrl::fromUserInput(text.trimmed());
    // Lowered so that a scheme typed in capitals still passes the comparison.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        return QUrl();
    return url;
}

bool OpenWebLink(QWidget* owner, const QString& text) {
    const QUrl url = WebLinkUrl(text);
    // Every text WebLinkUrl turns away lands here, the empty text included.
    if (!url.isValid()) {
        ShowSystemMessageBox(owner, QStringLiteral("Открыть можно только ссылку на веб-страницу (http или https)."),
                             QStringLiteral("Внимание!"), MsgIcon::Warning);
        return false;
    }
    // The result of openUrl is not checked, so true means the URL was handed on, not that a
    // browser opened.
    QDesktopServices::openUrl(url);
    return true;
}

QUrl MailLinkUrl(const QString& address) {
    const QString text = address.trimmed();
    if (text.isEmpty())
        return QUrl();
    // Built from parts rather than parsed, so the text cannot supply a scheme of its own.
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // Decoded mode: a "?" or "#" of the text stays part of the path (written escaped).
    url.setPath(text, QUrl::DecodedMode);
    return url;
}

bool OpenMailLink(const QString& address) {
    const QUrl url = MailLinkUrl(address);
    // An empty address gives an invalid URL, so nothing opens.
    if (!url.isValid())
        return false;
    QDesktopServices::openUrl(url);
    return true;
}

bool OpenWrittenDocument(QWidget* owner, const QString& path, const QString& savedText,
                         const std::function<bool(const QUrl&)>& opener) {
    // One lambda serves both the file and its folder, so a given opener handles both.
    const auto open = [&opener](const QString& file) {
        const QUrl url = QUrl::fromLocalFile(file);
        return opener ? opener(url) : QDesktopServices::openUrl(url);
    };
    if (open(path))
        return true;
    const QString native = QDir::toNativeSeparators(path);
    WriteErrorLog(QStringLiteral("No program of the desktop opened %1").arg(native));
    // The message holds the caller's text, then the native path, then the question.
    const QString text = savedText + QStringLiteral("\r\n") + native +
                         QStringLiteral("\r\n\r\nПрограмма для открытия файла не найдена. Открыть папку с файлом?");
    if (ShowSystemMessageBox(owner, text, QStringLiteral("Информация"), MsgIcon::Information,
                             QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        const QString folder = QFileInfo(path).absolutePath();
        if (!open(folder))
            WriteErrorLog(QStringLiteral("No program of the desktop opened the folder %1")
                              .arg(QDir::toNativeSeparators(folder)));
    }
    // False even when the folder opened, because the file itself did not.
    return false;
}
