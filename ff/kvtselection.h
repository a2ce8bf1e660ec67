// Sets of indices held as sorted, merged closed ranges, with the set algebra the outline and list
// edits build on and the raw range list byte form.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <utility>
#include <vector>

class QKVTOutlineSelection;

template <class Index>
class kvtselection
{
public:
    using Range = std::pair<Index, Index>;

    kvtselection();
    kvtselection(const kvtselection &other) = default;
    kvtselection &operator=(const kvtselection &other) = default;
    virtual ~kvtselection() = default;

    void addRange(Index a, Index b);
    void unite(const kvtselection &other);
    void invert();
    // Complements within the full index range; this selection's own bounds are not used.
    QKVTOutlineSelection complement() const;

    // Range list: n pairs (lower, upper) of 32-bit words in machine order, 8 * n bytes.
    virtual void getRanges(void *buffer, quint32 *count) const;
    virtual void setRanges(const void *buffer, const quint32 *count);

    std::vector<Range> ranges;
    Index lowerBound;
    Index upperBound;
    QByteArray name;

protected:
    void normalize();
    // Appends the pairs held in the first `bytes` bytes, each taken as [min, max].
    void appendPairs(const unsigned char *buffer, quint64 bytes);
};

// The only instance: indices are 32-bit, as the point and item indices of the stored formats are.
extern template class kvtselection<quint32>;
