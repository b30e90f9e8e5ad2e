#pragma once

#include <QString>
#include <QStringList>

// The distinct words of several texts, in the order they first occur; a word typed again in
// another letter case counts once. A word is a maximal run of characters that are not
// delimiters.
class TSearchWords {
public:
    TSearchWords() = default;
    TSearchWords(const QStringList& texts, const QString& delimiters);

    void SetDelimiters(const QString& delimiters) { m_delimiters = delimiters; }
    const QString& Delimiters() const { return m_delimiters; }
    void AddWords(const QString& text);
    // False when the word (compared without letter case) is there already.
    bool AddObject(const QString& word);

    const QStringList& Words() const { return m_words; }
    int Count() const { return int(m_words.size()); }
    bool IsEmpty() const { return m_words.isEmpty(); }
    const QString& operator[](int i) const { return m_words[i]; }

private:
    QString m_delimiters;
    QStringList m_words;
};
