#pragma once

#include <QImage>

#include <vector>

// A thumbnail of a picture row: the row's id and the picture.
struct TBMP {
    qint64 Id = 0;
    QImage Bitmap;
};

// The thumbnails of a photo grid, in display order; the entries own their pictures. Indexes
// outside the list raise EListError.
class TBitmapList {
public:
    int Add(QImage picture, qint64 id);
    void Insert(int index, QImage picture, qint64 id);
    const TBMP& GetItem(int index) const;
    int Count() const { return int(m_items.size()); }
    void Delete(int index);
    // The entry at from goes to to; those between shift by one.
    void Move(int from, int to);
    void Clear() { m_items.clear(); }

private:
    void Check(int index, int limit) const;
    std::vector<TBMP> m_items;
};
