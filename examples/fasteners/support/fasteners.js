/* Meridian price list: page functions.

   The viewer calls showObject, Command and tbxOpen; the buttons of the pages
   call the rest. Pages reach the catalog through two objects that the viewer
   puts on every page it writes: Data (the catalog data) and user (the
   shopping list, kept by the viewer for as long as the catalog is open).
   Both are set after the page is written, so nothing here touches them
   while the page is still loading. */

var LIST_VIEW = 'TBX://VIEW=Shopping List?WIDTH=760&HEIGHT=540';

function go(url) {
    window.location.href = url;
}

/* The selected tree node has no page of its own and an ancestor's page is
   shown instead. path holds the object ids from below that page down to the
   selected node, separated by colons; mark the deepest one found here. */
function showObject(path) {
    var ids = String(path).split(':');
    for (var i = ids.length - 1; i >= 0; i--) {
        var el = document.getElementById('o' + ids[i]);
        if (el) {
            markRow(el);
            el.scrollIntoView();
            return;
        }
    }
}

var markedRow = null;

function markRow(el) {
    if (markedRow)
        markedRow.className = markedRow.className.replace(/ ?selected/g, '');
    el.className = el.className ? el.className + ' selected' : 'selected';
    markedRow = el;
}

/* Text after "/default.asp?" of a link that reopened this catalog:
   "offers", "list", or "show-" followed by an object id. */
function Command(cmd) {
    cmd = String(cmd);
    if (cmd == 'offers')
        go('TBX://NAVIGATE=//OFFER');
    else if (cmd == 'list')
        go(LIST_VIEW);
    else if (cmd.indexOf('show-') == 0)
        go('TBX://NAVIGATE=' + cmd.substring(5));
}

/* A file chosen after TBX://OPEN: a shopping list saved with
   TBX://SAVEAS=BASKET, that is one BASKET element. */
function tbxOpen(doc) {
    var root = doc ? doc.documentElement : null;
    if (!root || root.nodeName != 'BASKET') {
        alert('This file is not a Meridian shopping list.');
        return;
    }
    user.loadXML('<USER>' + root.xml + '</USER>');
    updateBasketCount();
    go(LIST_VIEW);
}

function xmlEscape(s) {
    return String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;')
                    .replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

function textOf(node, path) {
    var n = node.selectSingleNode(path);
    return n ? n.text : '';
}

function readLines() {
    var lines = [];
    var nodes = user.selectNodes('/USER/BASKET/LINE');
    for (var i = 0; i < nodes.length; i++) {
        var n = nodes.item(i);
        lines.push({ id: n.getAttribute('ID'), number: n.getAttribute('NUMBER'),
                     qty: parseInt(n.getAttribute('QTY'), 10), pack: n.getAttribute('PACK'),
                     price: n.getAttribute('PRICE'), currency: n.getAttribute('CURRENCY'),
                     name: n.text });
    }
    return lines;
}

function readNote() {
    return user.selectSingleNode('/USER/BASKET/NOTE') ? textOf(user, '/USER/BASKET/NOTE') : '';
}

/* The whole list is written back in one piece, so that the viewer sees a
   consistent document whenever it saves it. */
function writeLines(lines, note) {
    var xml = '<USER><BASKET CATALOG="Meridian Fasteners - Price List 2025">';
    for (var i = 0; i < lines.length; i++) {
        var l = lines[i];
        if (l.qty <= 0)
            continue;
        xml += '<LINE ID="' + xmlEscape(l.id) + '" NUMBER="' + xmlEscape(l.number) +
               '" QTY="' + l.qty + '" PACK="' + xmlEscape(l.pack) + '" PRICE="' + xmlEscape(l.price) +
               '" CURRENCY="' + xmlEscape(l.currency) + '">' + xmlEscape(l.name) + '</LINE>';
    }
    if (note)
        xml += '<NOTE>' + xmlEscape(note) + '</NOTE>';
    user.loadXML(xml + '</BASKET></USER>');
}

/* Adds one pack of an article, priced in the page's currency (the offer
   price while there is one). */
function addToList(id) {
    var art = Data.selectSingleNode("//ARTICLE[@OBJECTID='" + id + "']");
    if (!art)
        return;
    var cur = window.PAGE_CURRENCY || 'EUR';
    var price = textOf(art, "OFFER/PRICE[@CURRENCY='" + cur + "']") ||
                textOf(art, "PRICE[@CURRENCY='" + cur + "']");
    var lines = readLines();
    var found = false;
    for (var i = 0; i < lines.length; i++) {
        if (lines[i].id == id) {
            lines[i].qty++;
            found = true;
        }
    }
    if (!found)
        lines.push({ id: id, number: textOf(art, 'IDENTIFIER'), qty: 1, pack: textOf(art, 'PACK'),
                     price: price, currency: cur, name: textOf(art, 'NAME[not(@LANG)]') });
    writeLines(lines, readNote());
    updateBasketCount();
}

function changeQty(id, delta) {
    var lines = readLines();
    for (var i = 0; i < lines.length; i++)
        if (lines[i].id == id)
            lines[i].qty += delta;
    writeLines(lines, readNote());
    go(LIST_VIEW);
}

function setNote(text) {
    writeLines(readLines(), text);
}

function clearList() {
    if (confirm('Remove all lines from the shopping list?')) {
        user.loadXML('<USER></USER>');
        go(LIST_VIEW);
    }
}

/* Body onload of every page. The viewer hands the page Data and user right
   after writing it, so the counter is filled once that has happened. */
function pageLoaded() {
    window.setTimeout(updateBasketCount, 0);
}

function updateBasketCount() {
    var el = document.getElementById('basketCount');
    if (!el || !window.user)
        return;
    var n = 0;
    var nodes = user.selectNodes('/USER/BASKET/LINE');
    for (var i = 0; i < nodes.length; i++)
        n += parseInt(nodes.item(i).getAttribute('QTY'), 10);
    el.innerHTML = String(n);
}

/* Same lookup as the "check" links of the price list rows. STOCKFILE is
   written into each page, with the catalog's folder filled in. */
function checkStock(id, number) {
    go('TBX://NAVIGATE=' + id + '?SAXPATH=' + STOCKFILE + '&SAXTAG=STOCK&SAXTEXT=' + number +
       '&stock=' + number);
}
