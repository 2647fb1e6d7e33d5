// Injected into every frame at document creation, in the page's own world, before any of the
// page's scripts. Catalog pages were written for an older browser: this gives them the XML
// object model they expect (selectNodes, text, xml, loadXML), the objects Data and user, and
// hands every TBX address they follow to the viewer with its text exactly as written.
(function () {
    'use strict';
    if (Object.prototype.hasOwnProperty.call(window, '__zvXmlDocument'))
        return;
    // Only the viewer's own pages (and frames that share their origin) get any of this: a web
    // page shown in a pane stays as the web made it.
    const origin = self.origin;
    if (!origin.startsWith('zvpage://'))
        return;

    // The page may replace any of these later; keep our own.
    const XHR = XMLHttpRequest;
    const xhrOpen = XHR.prototype.open;
    const xhrSend = XHR.prototype.send;
    const xhrSetHeader = XHR.prototype.setRequestHeader;
    const Serializer = XMLSerializer;
    const Parser = DOMParser;
    const Observer = MutationObserver;
    const define = Object.defineProperty;
    const XHTML = 'http://www.w3.org/1999/xhtml';
    const XLINK = 'http://www.w3.org/1999/xlink';

    // ---- The XML object model of the old browser ------------------------------------------

    function documentOf(node) {
        return node.nodeType === Node.DOCUMENT_NODE ? node : node.ownerDocument;
    }

    // XML nodes only: HTML elements keep what the browser gives them.
    function isXml(node) {
        if (!(node instanceof Node) || node instanceof HTMLElement)
            return false;
        const doc = documentOf(node);
        return !!doc && !(doc instanceof HTMLDocument);
    }

    const namespacesOf = new WeakMap(); // document -> {prefix: uri} from SelectionNamespaces
    const parseErrors = new WeakMap(); // document -> parseError of its last loadXML

    function resolverFor(doc) {
        const own = namespacesOf.get(doc) || {};
        const root = doc.documentElement;
        return function (prefix) {
            if (Object.prototype.hasOwnProperty.call(own, prefix))
                return own[prefix];
            return root ? root.lookupNamespaceURI(prefix) : null;
        };
    }

    function evaluate(node, expression, type) {
        const doc = documentOf(node);
        return doc.evaluate(String(expression), node, resolverFor(doc), type, null);
    }

    // A node list as the old model had it: length, item(i), [i], nextNode() and reset().
    function nodeList(nodes) {
        let cursor = 0;
        define(nodes, 'item', {value: (i) => (i >= 0 && i < nodes.length ? nodes[i] : null)});
        define(nodes, 'nextNode', {value: () => (cursor < nodes.length ? nodes[cursor++] : null)});
        define(nodes, 'reset', {value: () => { cursor = 0; }});
        return nodes;
    }

    function selectNodes(expression) {
        const result = evaluate(this, expression, XPathResult.ORDERED_NODE_SNAPSHOT_TYPE);
        const nodes = [];
        for (let i = 0; i < result.snapshotLength; ++i)
            nodes.push(result.snapshotItem(i));
        return nodeList(nodes);
    }

    function selectSingleNode(expression) {
        return evaluate(this, expression, XPathResult.FIRST_ORDERED_NODE_TYPE).singleNodeValue;
    }

    function textOf(node) {
        switch (node.nodeType) {
        case Node.ELEMENT_NODE:
        case Node.DOCUMENT_NODE:
        case Node.DOCUMENT_FRAGMENT_NODE: {
            const text = node.nodeType === Node.DOCUMENT_NODE
                ? (node.documentElement ? node.documentElement.textContent : '')
                : node.textContent;
            // Without preserveWhiteSpace the old model trimmed the text it gave.
            return text.replace(/^[ \t\r\n]+|[ \t\r\n]+$/g, '');
        }
        case Node.ATTRIBUTE_NODE:
            return node.value;
        default:
            return node.nodeValue || '';
        }
    }

    function setText(node, value) {
        const text = String(value);
        if (node.nodeType === Node.ATTRIBUTE_NODE)
            node.value = text;
        else if (node.nodeType === Node.DOCUMENT_NODE) {
            if (node.documentElement)
                node.documentElement.textContent = text;
        } else if (node.nodeType === Node.ELEMENT_NODE || node.nodeType === Node.DOCUMENT_FRAGMENT_NODE)
            node.textContent = text;
        else
            node.nodeValue = text;
    }

    function xmlOf(node) {
        if (node.nodeType === Node.ATTRIBUTE_NODE) {
            const value = node.value.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/"/g, '&quot;');
            return node.name + '="' + value + '"';
        }
        return new Serializer().serializeToString(node);
    }

    function parse(text) {
        const doc = new Parser().parseFromString(String(text), 'text/xml');
        const failed = !doc.documentElement ||
            doc.getElementsByTagNameNS(XHTML, 'parsererror').length > 0;
        return failed ? null : doc;
    }

    function loadXML(text) {
        const parsed = parse(text);
        while (this.firstChild)
            this.removeChild(this.firstChild);
        if (!parsed) {
            parseErrors.set(this, {errorCode: 1, reason: 'The text is not well-formed XML.', line: 0});
            return false;
        }
        for (const child of Array.from(parsed.childNodes))
            this.appendChild(this.importNode(child, true));
        parseErrors.set(this, {errorCode: 0, reason: '', line: 0});
        return true;
    }

    function setProperty(name, value) {
        if (String(name) !== 'SelectionNamespaces')
            return; // SelectionLanguage and the like: XPath is all there is
        const map = {};
        const pattern = /xmlns:([^\s=]+)\s*=\s*(["'])(.*?)\2/g;
        let match;
        while ((match = pattern.exec(String(value))) !== null)
            map[match[1]] = match[3];
        namespacesOf.set(this, map);
    }

    function createNode(type, name, namespace) {
        const kind = typeof type === 'string' ? type.toLowerCase() : Number(type);
        if (kind === 1 || kind === 'element')
            return namespace ? this.createElementNS(namespace, name) : this.createElement(name);
        if (kind === 2 || kind === 'attribute')
            return namespace ? this.createAttributeNS(namespace, name) : this.createAttribute(name);
        if (kind === 3 || kind === 'text')
            return this.createTextNode('');
        if (kind === 4 || kind === 'cdatasection')
            return this.createCDATASection('');
        if (kind === 8 || kind === 'comment')
            return this.createComment('');
        throw new TypeError('createNode: unsupported node type ' + type);
    }

    // A member that XML nodes have and other nodes do not seem to have; assigning to it on
    // another node makes an ordinary property, as it would without us.
    function xmlMember(prototype, name, get, set) {
        define(prototype, name, {
            configurable: true,
            get() {
                return isXml(this) ? get.call(this) : undefined;
            },
            set(value) {
                if (isXml(this) && set)
                    set.call(this, value);
                else
                    define(this, name, {value, writable: true, configurable: true, enumerable: true});
            },
        });
    }

    function xmlMethod(prototype, name, method) {
        xmlMember(prototype, name, () => method);
    }

    xmlMethod(Node.prototype, 'selectNodes', selectNodes);
    xmlMethod(Node.prototype, 'selectSingleNode', selectSingleNode);
    xmlMember(Node.prototype, 'text', function () { return textOf(this); },
        function (value) { setText(this, value); });
    xmlMember(Node.prototype, 'xml', function () { return xmlOf(this); });
    xmlMethod(Document.prototype, 'loadXML', loadXML);
    xmlMethod(Document.prototype, 'setProperty', setProperty);
    xmlMethod(Document.prototype, 'createNode', createNode);
    xmlMember(Document.prototype, 'parseError', function () {
        return parseErrors.get(this) || {errorCode: 0, reason: '', line: 0};
    });

    // The document the viewer hands to tbxOpen; empty text gives an empty document.
    function xmlDocument(text) {
        const empty = () => document.implementation.createDocument(null, null, null);
        if (text === '' || text == null)
            return empty();
        return parse(text) || empty();
    }
    define(window, '__zvXmlDocument', {value: xmlDocument});

    // ---- The bridge to the viewer ----------------------------------------------------------

    // Header values are limited in size; longer payloads go ahead in pieces.
    const PIECE = 256 * 1024;

    // A synchronous request to the viewer, answered before it returns.
    function request(kind, headers) {
        const xhr = new XHR();
        try {
            xhrOpen.call(xhr, 'GET', origin + '/?zv=' + kind, false);
            for (const name of Object.keys(headers))
                xhrSetHeader.call(xhr, name, headers[name]);
            xhrSend.call(xhr);
        } catch (e) {
            return null; // the catalog is closed, or the page is going away
        }
        return xhr.status === 200 ? xhr : null;
    }

    function send(kind, headers, payload) {
        if (payload != null) {
            let encoded = encodeURIComponent(payload);
            if (encoded.length > PIECE) {
                while (encoded.length > PIECE) {
                    request('part', {'X-Zv-Payload': encoded.slice(0, PIECE)});
                    encoded = encoded.slice(PIECE);
                }
                headers['X-Zv-Continued'] = '1';
            }
            headers['X-Zv-Payload'] = encoded;
        }
        return request(kind, headers);
    }

    function fetchXml(kind) {
        const xhr = request(kind, {});
        const doc = xhr && xhr.responseXML;
        return doc && doc.documentElement ? doc : null;
    }

    // Data: the catalog's data document, fetched only when a script reads it (it can be large).
    let data;
    let dataLoaded = false;
    define(window, 'Data', {
        configurable: true,
        enumerable: true,
        get() {
            if (!dataLoaded) {
                dataLoaded = true;
                data = fetchXml('data');
            }
            return data;
        },
        set(value) {
            dataLoaded = true;
            data = value;
        },
    });

    // user: the catalog's user data. Changes go back to the viewer soon after they are made,
    // and with the next TBX address at the latest.
    let user;
    let userLoaded = false;
    let userObserver = null;
    let userDirty = false;
    let pushTimer = 0;

    function pendingUserChanges() {
        if (userObserver && userObserver.takeRecords().length > 0)
            userDirty = true;
        if (!userDirty || !user)
            return null;
        userDirty = false;
        clearTimeout(pushTimer);
        pushTimer = 0;
        try {
            return xmlOf(user);
        } catch (e) {
            return null;
        }
    }

    function pushUser() {
        pushTimer = 0;
        const xml = pendingUserChanges();
        if (xml !== null)
            send('user-set', {}, xml);
    }

    function watchUser(doc) {
        userObserver = new Observer(() => {
            userDirty = true;
            if (!pushTimer)
                pushTimer = setTimeout(pushUser, 50);
        });
        userObserver.observe(doc, {subtree: true, childList: true, attributes: true, characterData: true});
    }

    define(window, 'user', {
        configurable: true,
        enumerable: true,
        get() {
            if (!userLoaded) {
                userLoaded = true;
                user = fetchXml('user');
                if (user)
                    watchUser(user);
            }
            return user;
        },
        set(value) {
            // The page's own object from now on, as it was in the old browser.
            userLoaded = true;
            if (userObserver)
                userObserver.disconnect();
            userObserver = null;
            user = value;
        },
    });

    // ---- TBX addresses ---------------------------------------------------------------------

    // Blanks and control characters around an address are dropped, as any browser does before
    // reading it; everything between stays as written.
    function trimmed(text) {
        return String(text).replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, '');
    }

    function isTbx(text) {
        return /^tbx:/i.test(trimmed(text));
    }

    function follow(text) {
        const headers = {};
        try {
            headers['X-Zv-Url'] = encodeURIComponent(text);
        } catch (e) {
            return; // not text that can be sent (a lone surrogate)
        }
        send('follow', headers, pendingUserChanges());
    }

    // The link clicked last, remembered for the navigation it starts within the same task.
    let clicked = null;

    function linkOf(event) {
        const target = event.target;
        const element = target instanceof Element ? target : target && target.parentElement;
        return element ? element.closest('a, area') : null;
    }

    function rawHref(link) {
        const raw = link.getAttribute('href');
        return raw !== null ? raw : link.getAttributeNS(XLINK, 'href');
    }

    function resolved(link, raw) {
        if (typeof link.href === 'string')
            return link.href;
        try {
            return new URL(trimmed(raw), document.baseURI).href;
        } catch (e) {
            return null;
        }
    }

    // Whether following the link replaces this frame's document (the Navigation API of this
    // frame then sees it) rather than another window's or frame's.
    function opensHere(link, event) {
        if (event.ctrlKey || event.shiftKey || event.metaKey || event.button !== 0)
            return false;
        let target = link.getAttribute('target');
        if (target === null) {
            const base = document.querySelector('base[target]');
            target = base ? base.getAttribute('target') : '';
        }
        const keyword = target.trim().toLowerCase();
        return keyword === '' || keyword === '_self' ||
            (keyword === '_top' && window.top === window) ||
            (keyword === '_parent' && window.parent === window) ||
            target === window.name;
    }

    const hasNavigationApi = typeof window.navigation === 'object' && window.navigation !== null;

    window.addEventListener('click', (event) => {
        clicked = null;
        const link = linkOf(event);
        if (!link)
            return;
        const raw = rawHref(link);
        if (raw === null || !isTbx(raw))
            return;
        const entry = {raw: trimmed(raw), url: resolved(link, raw), here: hasNavigationApi && opensHere(link, event)};
        clicked = entry;
        setTimeout(() => {
            if (clicked === entry)
                clicked = null;
        }, 0);
    }, true);

    // Links into another window or frame: decided once the page's own handlers had their say.
    window.addEventListener('click', (event) => {
        const entry = clicked;
        if (!entry || entry.here || event.defaultPrevented)
            return;
        clicked = null;
        event.preventDefault();
        follow(entry.raw);
    });

    if (hasNavigationApi) {
        window.navigation.addEventListener('navigate', (event) => {
            const url = event.destination.url;
            if (!isTbx(url)) {
                // The page is about to go: its changes to user must not stay behind.
                const xml = pendingUserChanges();
                if (xml !== null)
                    send('user-set', {}, xml);
                return;
            }
            let text = url;
            if (clicked && clicked.url === url)
                text = clicked.raw;
            clicked = null;
            if (event.cancelable)
                event.preventDefault();
            follow(text);
        });
    }

    // The old browser's window.navigate(address), and window.open of a TBX address.
    define(window, 'navigate', {
        configurable: true,
        writable: true,
        value: function (address) {
            if (isTbx(address))
                follow(trimmed(address));
            else
                window.location.href = String(address);
        },
    });
    const open = window.open;
    window.open = function (address) {
        if (address != null && isTbx(address)) {
            follow(trimmed(address));
            return null;
        }
        return open.apply(this == null ? window : this, arguments);
    };
})();
