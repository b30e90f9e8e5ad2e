/*
 * Collects the distinct words of texts. AddWords cuts each text at the delimiters, and AddObject
 * keeps a word only when no earlier word equals it without letter case.
 */
#include "editing/contacts/SearchWords.h"

TSearchWords::TSearchWords(const QStringList& texts, const QString& delimiters) {
    SetDelimiters(delimiters);
    for (const QString& text : texts)
        AddWords(text);
}

void TSearchWords::AddWords(const QString& text) {
    qsizetype start = -1;
    // i runs one past the end, which counts as a delimiter, so the last word is added: "ab,cd"
    // with "," gives "ab" and "cd".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool delimiter = i == text.size() || m_delimiters.contains(text.at(i));
        if (!delimiter && start < 0)
            start = i;
        else if (delimiter && start >= 0) {
            AddObject(text.mid(start, i - start));
            start = -1;
        }
    }
}

bool TSearchWords::AddObject(const QString& word) {
    if (word.isEmpty() || m_words.contains(word, Qt::CaseInsensitive))
        return false;
    m_words.append(word);
    return true;
}
