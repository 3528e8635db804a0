/*
 * Builds the texts of a parameter set list for blocks or bounds, led by an entry with key 0 when
 * something has no set.
 */
#include "geometry/model/ParamList.h"

#include "geometry/model/DwParam.h"

QStringList ParamListItems(const DwgParam &document, bool bounds) {
    QStringList items;
    bool withoutParameters = false;
    if (bounds) {
        document.IsBoundsParamKeyUsed(0, withoutParameters);
    } else {
        // Contours that are no block (outlines) carry no parameters by nature.
        for (int i = 1; i <= document.ContourCount && !withoutParameters; ++i)
            withoutParameters = !document.Contours[std::size_t(i)].NotABlock && document.Contours[std::size_t(i)].ParamKey == 0;
    }
    if (withoutParameters)
        items.append(QStringLiteral("0;<No Parameters>"));
    const std::vector<ParamRecType> &table = bounds ? document.BoundParams : document.BlockParams;
    const int count = bounds ? document.BoundParamCount : document.BlockParamCount;
    // With three sets the order is 3, 2, 1; index 0 is not used.
    for (int i = count; i >= 1; --i)
        items.append(QString::number(table[std::size_t(i)].ParKey) + u';' + table[std::size_t(i)].ParText);
    return items;
}
