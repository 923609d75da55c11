/*
 * Sets a band up as a tool bar fixed in the top area; a preferred width widens its horizontal size
 * hint, never below the minimum hint.
 */
#include "app/CoolBand.h"

TCoolBand::TCoolBand(int id, const QString &name, QWidget *parent) : QToolBar(parent), m_id(id)
{
    setObjectName(name);
    setWindowTitle(name);
    setAllowedAreas(Qt::TopToolBarArea);
    setFloatable(false);
}

void TCoolBand::SetBandWidth(int width)
{
    if (width == m_width) return;
    m_width = width;
    updateGeometry();
}

QSize TCoolBand::sizeHint() const
{
    QSize size = QToolBar::sizeHint();
    if (m_width > 0 && orientation() == Qt::Horizontal) size.setWidth(qMax(m_width, minimumSizeHint().width()));
    return size;
}
