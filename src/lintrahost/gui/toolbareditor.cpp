/*
 * Lets the user rearrange the tool bars of the clients merged into a window. The constructor
 * collects one entry for each named tool bar; showEntry() fills the two lists from an entry, and
 * storeCurrent() reads the active list back into it and marks it changed. Edits stay in the
 * entries until apply() writes them to the client's live description and, through saveLocalFile(),
 * to its local file, then merges the clients again. Throughout, an item is an action name, and an
 * empty name is a separator.
 */
#include "toolbareditor_p.h"

#include "actioncollection.h"
#include "guiclient.h"
#include "guifactory.h"
#include "guiwindow.h"
#include "guixml_p.h"
#include "hostlog_p.h"
#include "localizedstring.h"
#include "messagebox.h"
#include "safesavefile.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

#include <cstring>

namespace {

// Removes the "&" of the keyboard shortcut. An action without text falls back to its object name,
// so its row is not blank and still has a place in the sorting.
QString plainText(const QAction *action)
{
    QString text = action->text();
    text.remove(QLatin1Char('&'));
    return text.isEmpty() ? action->objectName() : text;
}

} // namespace

ToolBarEditor::ToolBarEditor(GuiWindow *window)
    : QDialog(window)
    , m_window(window)
{
    setObjectName(QStringLiteral("toolBarEditor"));
    setWindowTitle(LocalizedString::translate("lintra6", "Configure Toolbars"));

    GuiFactory *factory = window->guiFactory();
    const QList<GuiClient *> clients = factory->clients();
    for (GuiClient *client : clients) {
        const QDomElement root = client->domDocument().documentElement();
        for (QDomElement tb = root.firstChildElement(GuiXml::tagToolBar); !tb.isNull();
             tb = tb.nextSiblingElement(GuiXml::tagToolBar)) {
            const QString name = tb.attribute(GuiXml::attrName);
            // The name is the key by which items are read and written back, so a tool bar without
            // one cannot be edited.
            if (!name.isEmpty())
                m_entries.append({client, name, GuiXml::toolBarItems(client->domDocument(), name)});
        }
    }

    auto *layout = new QVBoxLayout(this);
    auto *top = new QLabel(LocalizedString::translate("lintra6", "&Toolbar:"), this);
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("toolBarCombo"));
    top->setBuddy(m_combo);
    // One combo row for each entry in the same order, so a combo index is also an index into
    // m_entries. The component name tells apart bars of the same name from different clients.
    for (const Entry &e : std::as_const(m_entries)) {
        QString title = e.toolBar;
        // The title comes from the tool bar in the window when there is one; otherwise the name
        // from the XML is shown.
        if (auto *bar = qobject_cast<QToolBar *>(factory->container(e.toolBar, e.client, false)))
            title = bar->windowTitle();
        m_combo->addItem(QStringLiteral("%1 <%2>").arg(title, e.client->componentDisplayName()));
    }
    layout->addWidget(top);
    layout->addWidget(m_combo);

    auto *grid = new QGridLayout;
    m_available = new QListWidget(this);
    m_available->setObjectName(QStringLiteral("availableList"));
    m_active = new QListWidget(this);
    m_active->setObjectName(QStringLiteral("currentList"));
    auto *availableLabel = new QLabel(LocalizedString::translate("lintra6", "A&vailable actions:"), this);
    availableLabel->setBuddy(m_available);
    auto *activeLabel = new QLabel(LocalizedString::translate("lintra6", "Curr&ent actions:"), this);
    activeLabel->setBuddy(m_active);
    auto makeButton = [this](const char *name, const QString &icon, const QString &text) {
        auto *b = new QPushButton(QIcon::fromTheme(icon), text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    m_add = makeButton("addButton", QStringLiteral("go-next"), LocalizedString::translate("lintra6", "&Add"));
    m_remove = makeButton("removeButton", QStringLiteral("go-previous"), LocalizedString::translate("lintra6", "&Remove"));
    m_up = makeButton("upButton", QStringLiteral("go-up"), LocalizedString::translate("lintra6", "&Up"));
    m_down = makeButton("downButton", QStringLiteral("go-down"), LocalizedString::translate("lintra6", "&Down"));
    auto *buttons = new QVBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {m_add, m_remove, m_up, m_down})
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addWidget(availableLabel, 0, 0);
    grid->addWidget(activeLabel, 0, 2);
    grid->addWidget(m_available, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(m_active, 1, 2);
    layout->addLayout(grid);

    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel, this);
    box->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(box);

    // Connected after the combo box is filled, so adding the first row does not run it; the
    // constructor's last line shows the first entry instead. Storing must come before showing,
    // because showEntry() replaces both m_current and the list that storeCurrent() reads.
    connect(m_combo, &QComboBox::currentIndexChanged, this, [this](int index) {
        storeCurrent();
        showEntry(index);
    });
    connect(m_add, &QPushButton::clicked, this, &ToolBarEditor::addItem);
    connect(m_remove, &QPushButton::clicked, this, &ToolBarEditor::removeItem);
    connect(m_up, &QPushButton::clicked, this, [this] { moveItem(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { moveItem(1); });
    connect(m_available, &QListWidget::currentRowChanged, this, &ToolBarEditor::updateButtons);
    connect(m_active, &QListWidget::currentRowChanged, this, &ToolBarEditor::updateButtons);
    // A double click also makes the row current, and addItem() and removeItem() work on the
    // current row.
    connect(m_available, &QListWidget::itemDoubleClicked, this, &ToolBarEditor::addItem);
    connect(m_active, &QListWidget::itemDoubleClicked, this, &ToolBarEditor::removeItem);
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        apply();
        accept();
    });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(box->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] { apply(); });
    // Without any tool bar, -1 leaves both lists empty and disabled.
    showEntry(m_entries.isEmpty() ? -1 : 0);
}

// The name goes into UserRole, from where storeCurrent() reads it; the visible text is only for
// the user. The item belongs to the caller until it is put into a list.
QListWidgetItem *ToolBarEditor::makeItem(GuiClient *client, const QString &name) const
{
    auto *item = new QListWidgetItem;
    item->setData(Qt::UserRole, name);
    if (name.isEmpty()) {
        item->setText(LocalizedString::translate("lintra6", "--- separator ---"));
        return item;
    }
    if (QAction *a = client ? client->action(name) : nullptr) {
        item->setText(plainText(a));
        item->setIcon(a->icon());
    } else {
        // A name without a matching action still gets a row, so that it is not lost from the tool
        // bar when the list is stored.
        item->setText(name);
    }
    return item;
}

bool ToolBarEditor::isMerged(GuiClient *client) const
{
    // Clients are only compared until they are known to be still merged.
    return m_window->guiFactory()->clients().contains(client);
}

// Rebuilds both lists from the entry. An index out of range, or a client no longer merged, leaves
// them empty and disabled, and the client pointer is not followed.
void ToolBarEditor::showEntry(int index)
{
    m_current = index;
    m_available->clear();
    m_active->clear();
    const bool usable = index >= 0 && index < m_entries.size() && isMerged(m_entries[index].client);
    if (usable) {
        const Entry &e = m_entries[index];
        for (const QString &name : e.items)
            m_active->addItem(makeItem(e.client, name));
        // The separator comes first and is offered even when the bar has some already.
        m_available->addItem(makeItem(e.client, QString()));
        QList<QAction *> actions = e.client->actionCollection()->actions();
        std::stable_sort(actions.begin(), actions.end(), [](QAction *a, QAction *b) {
            return plainText(a).localeAwareCompare(plainText(b)) < 0;
        });
        for (QAction *a : std::as_const(actions)) {
            // An action without a name could not be referred to in the XML. Actions already on the
            // bar are left out, so an action is in one list or the other.
            if (!a->objectName().isEmpty() && !a->isSeparator() && !e.items.contains(a->objectName()))
                m_available->addItem(makeItem(e.client, a->objectName()));
        }
    }
    m_available->setEnabled(usable);
    m_active->setEnabled(usable);
    updateButtons();
}

// Turns the rows into names: an action "a", a separator and an action "b" give {"a", "", "b"}, the
// form that setToolBarItems() takes.
void ToolBarEditor::storeCurrent()
{
    if (m_current < 0 || m_current >= m_entries.size())
        return;
    QStringList items;
    for (int i = 0; i < m_active->count(); ++i)
        items.append(m_active->item(i)->data(Qt::UserRole).toString());
    Entry &e = m_entries[m_current];
    // The comparison keeps a bar that was only looked at from being saved. Moving an item away and
    // back still counts as a change, since each step is stored on its own.
    if (items != e.items) {
        e.items = items;
        e.changed = true;
    }
}

void ToolBarEditor::updateButtons()
{
    const int row = m_active->currentRow();
    m_add->setEnabled(m_available->isEnabled() && m_available->currentItem());
    m_remove->setEnabled(m_active->isEnabled() && row >= 0);
    m_up->setEnabled(m_active->isEnabled() && row > 0);
    // With three rows, row 0 allows only down, row 1 both ways, and row 2 only up since 2 + 1 is
    // not below 3. Without a current row, -1 switches off remove, up and down.
    m_down->setEnabled(m_active->isEnabled() && row >= 0 && row + 1 < m_active->count());
}

void ToolBarEditor::addItem()
{
    QListWidgetItem *source = m_available->currentItem();
    if (!source || m_current < 0)
        return;
    const QString name = source->data(Qt::UserRole).toString();
    // Goes below the current row, or to the end when there is none: of four rows with row 1
    // current, the new one becomes row 2. It is then made current, so several additions in turn
    // keep their order.
    const int row = m_active->currentRow() < 0 ? m_active->count() : m_active->currentRow() + 1;
    m_active->insertItem(row, makeItem(m_entries[m_current].client, name));
    m_active->setCurrentRow(row);
    // The separator can be added any number of times.
    if (!name.isEmpty())
        delete m_available->takeItem(m_available->row(source));
    storeCurrent();
    updateButtons();
}

void ToolBarEditor::removeItem()
{
    const int row = m_active->currentRow();
    if (row < 0 || m_current < 0)
        return;
    // takeItem() hands the item over to the caller, so it has to be deleted, after its name has
    // been read.
    QListWidgetItem *item = m_active->takeItem(row);
    const QString name = item->data(Qt::UserRole).toString();
    delete item;
    // The available list keeps its separator row, so only an action goes back. It is added at the
    // end and takes its sorted place when showEntry() next fills the list.
    if (!name.isEmpty())
        m_available->addItem(makeItem(m_entries[m_current].client, name));
    storeCurrent();
    updateButtons();
}

void ToolBarEditor::moveItem(int delta)
{
    const int row = m_active->currentRow();
    const int target = row + delta;
    // Checked before the item is taken out, so a move past either end leaves the list as it is.
    if (row < 0 || target < 0 || target >= m_active->count())
        return;
    QListWidgetItem *item = m_active->takeItem(row);
    // The target also holds for the shortened list: in A B C, moving A down takes it out to leave
    // B C and inserts it at 1, giving B A C.
    m_active->insertItem(target, item);
    m_active->setCurrentRow(target);
    storeCurrent();
    updateButtons();
}

// Writes one tool bar into the client's local file and keeps the rest of the description it starts
// from. The document is read from xmlFilePath() but written to localXMLFile(), which may be
// another file.
bool ToolBarEditor::saveLocalFile(GuiClient *client, const QString &toolBar, const QStringList &items,
                                  QString *error)
{
    const QString local = client->localXMLFile();
    if (local.isEmpty()) {
        qCWarning(LINTRAHOST_LOG) << "The tool bar" << toolBar << "of component" << client->componentName()
                                  << "cannot be saved: the component has no XML GUI file";
        return false;
    }
    // The client's own file, not the description merged over the standard one.
    QDomDocument doc;
    const QString source = client->xmlFilePath();
    if (!source.isEmpty()) {
        QString readError;
        doc = GuiXml::readFile(source, &readError);
        // A file that is there but could not be read is never rebuilt from
        // scratch: the user's other bars and menus are in it.
        if (doc.documentElement().isNull() && QFileInfo::exists(source)) {
            qCWarning(LINTRAHOST_LOG) << "Not saving the tool bar" << toolBar << ":" << source << "could not be read:"
                                      << readError;
            if (error)
                *error = LocalizedString("lintra6", "The tool bar layout could not be saved to %1: %2 could not be "
                                                    "read (%3).")
                             .subs(local)
                             .subs(source)
                             .subs(readError)
                             .toString();
            return false;
        }
    }
    // Reached with no root only when there is no source path or no file at it. The new document
    // then gets a declaration and a root that carries the component name, so the tool bar has a
    // place to go.
    if (doc.documentElement().isNull()) {
        doc = QDomDocument();
        doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                        QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
        QDomElement root = doc.createElement(GuiXml::tagGui);
        root.setAttribute(GuiXml::attrName, client->componentName());
        root.setAttribute(GuiXml::attrVersion, 1);
        doc.appendChild(root);
    }
    GuiXml::setToolBarItems(doc, toolBar, items);

    // The folder may not exist before the first save; mkpath() also succeeds when it is already
    // there.
    if (!QDir().mkpath(QFileInfo(local).absolutePath())) {
        qCWarning(LINTRAHOST_LOG) << "Cannot create the folder of" << local;
        return false;
    }
    SafeSaveFile file(local);
    // The chain stops at the first step that fails, so commit() is not reached after a failed open
    // or write.
    if (!file.open() || !file.write(doc.toByteArray(1)) || !file.commit()) {
        qCWarning(LINTRAHOST_LOG) << "Cannot write" << local << ":" << std::strerror(file.error());
        if (error)
            *error = LocalizedString("lintra6", "The tool bar layout could not be saved to %1: %2.")
                         .subs(local)
                         .subs(file.errorString())
                         .toString();
        return false;
    }
    return true;
}

// Applies the changed entries in two places: the live document, for the window now, and the local
// file, for later starts. True means that no save failed, which includes the case that nothing was
// changed.
bool ToolBarEditor::apply()
{
    storeCurrent();
    bool any = false;
    bool ok = true;
    QStringList errors;
    const QList<GuiClient *> merged = m_window->guiFactory()->clients();
    for (Entry &e : m_entries) {
        // A client may have left the window while the dialog was open; its pointer is compared but
        // not followed.
        if (!e.changed || !merged.contains(e.client))
            continue;
        // QDomDocument copies share their nodes, so without the deep clone the edit would reach
        // into the client's current document before setDOMDocument() is called.
        QDomDocument doc = e.client->domDocument().cloneNode(true).toDocument();
        GuiXml::setToolBarItems(doc, e.toolBar, e.items);
        e.client->setDOMDocument(doc, false);
        QString error;
        if (!saveLocalFile(e.client, e.toolBar, e.items, &error)) {
            ok = false;
            // Two bars of one client can fail with the same text, which is then shown once.
            if (!error.isEmpty() && !errors.contains(error))
                errors.append(error);
        }
        e.changed = false;
        any = true;
    }
    // Done once after the loop, so several changed bars cost a single rebuild of the window.
    if (any) {
        m_window->remergeClients();
        m_window->saveNewToolbarConfig();
    }
    // Shown last and in one box, after the window has taken over the new layout.
    if (!errors.isEmpty())
        MessageBox::error(this, errors.join(QLatin1Char('\n')));
    return ok;
}
