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

    // The old model's report of a failed load; errorCode 0 when the last load succeeded.
    function parseErrorOf(errorCode, reason, line, linepos, url) {
        return Object.freeze({errorCode, reason, line: line || 0, linepos: linepos || 0, filepos: 0,
            srcText: '', url: url || ''});
    }
    const parsedWell = parseErrorOf(0, '');

    // The parser's own message about the first error, with its line and column.
    function parseFailure(doc) {
        const report = doc.getElementsByTagNameNS(XHTML, 'parsererror')[0];
        const text = report ? report.textContent : '';
        const found = /error on line (\d+) at column (\d+): ([^\n]*)/.exec(text);
        if (!found)
            return parseErrorOf(1, 'The text is not well-formed XML.');
        return parseErrorOf(1, found[3].trim(), Number(found[1]), Number(found[2]));
    }

    function isWellFormed(doc) {
        return !!doc && !!doc.documentElement &&
            doc.getElementsByTagNameNS(XHTML, 'parsererror').length === 0;
    }

    // The document of the text and how its parse went.
    function parseReporting(text) {
        const doc = new Parser().parseFromString(String(text), 'text/xml');
        return isWellFormed(doc) ? {doc, error: parsedWell} : {doc: null, error: parseFailure(doc)};
    }

    function parse(text) {
        return parseReporting(text).doc;
    }

    function clearDocument(doc) {
        while (doc.firstChild)
            doc.removeChild(doc.firstChild);
    }

    function loadXML(text) {
        const parsed = parseReporting(text);
        clearDocument(this);
        parseErrors.set(this, parsed.error);
        if (!parsed.doc)
            return false;
        for (const child of Array.from(parsed.doc.childNodes))
            this.appendChild(this.importNode(child, true));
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
        return parseErrors.get(this) || parsedWell;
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

    // ---- The old browser's page idioms -------------------------------------------------------
    // Pages written for the old browser make their XML documents and requests through
    // ActiveXObject, find elements through document.all and listen through attachEvent. All of
    // it stays within the page's own origin, and the page may replace any of it.

    const XSLT = 'http://www.w3.org/1999/XSL/Transform';
    const Processor = XSLTProcessor;
    const nativeResponseXml = Object.getOwnPropertyDescriptor(XHR.prototype, 'responseXML').get;
    const xhrOverrideMime = XHR.prototype.overrideMimeType;
    const addListener = EventTarget.prototype.addEventListener;
    const removeListener = EventTarget.prototype.removeEventListener;

    // The old model's error numbers (HRESULTs as signed numbers); pages show or compare them.
    const E_ACCESSDENIED = -2147024891; // 0x80070005
    const E_FAIL = -2147467259; // 0x80004005
    const E_OBJECT_NOT_FOUND = -2146697210; // 0x800C0006
    const E_CANNOT_CREATE = -2146827859; // 0x800A01AD

    function oldError(number, message) {
        const error = new Error(message);
        error.number = number;
        error.description = message;
        return error;
    }

    function plainProperty(object, name, value) {
        define(object, name, {value, writable: true, configurable: true, enumerable: true});
    }

    // The address a page's url stands for, when the page may read it: its own origin only. A
    // file: address means that path under the page's origin, as for every file the page asks
    // for; the page server then applies the catalog's folder rules.
    function ownAddress(url) {
        let address;
        try {
            address = new URL(String(url), document.baseURI);
        } catch (e) {
            return null;
        }
        if (address.protocol === 'file:') {
            const local = address.hostname === '' || address.hostname === 'localhost';
            return local ? origin + address.pathname : null;
        }
        return address.origin === origin ? address.href : null;
    }

    // document -> the address it was last loaded from (none after loadXML)
    const loadedFrom = new WeakMap();

    function emptyXmlDocument() {
        return document.implementation.createDocument(null, null, null);
    }

    // Replaces what doc holds by the children of source (which give up their nodes).
    function takeContent(doc, source) {
        clearDocument(doc);
        for (const child of Array.from(source.childNodes))
            doc.appendChild(doc.adoptNode(child));
    }

    // Fills doc from a finished request for url; answers whether it holds a document now.
    function takeResponse(doc, xhr, url) {
        clearDocument(doc);
        loadedFrom.delete(doc);
        if (xhr.status !== 200) {
            parseErrors.set(doc, parseErrorOf(E_OBJECT_NOT_FOUND,
                'The system cannot locate the object specified.', 0, 0, url));
            return false;
        }
        // Parsed from the bytes, so that the file's own encoding declaration counts; the text
        // tells what is wrong when that fails.
        let parsed = nativeResponseXml.call(xhr);
        if (!isWellFormed(parsed)) {
            const result = parseReporting(xhr.responseText);
            if (!result.doc) {
                const failure = result.error;
                parseErrors.set(doc, parseErrorOf(failure.errorCode, failure.reason, failure.line,
                    failure.linepos, url));
                return false;
            }
            parsed = result.doc;
        }
        takeContent(doc, parsed);
        parseErrors.set(doc, parsedWell);
        loadedFrom.set(doc, xhr.responseURL);
        return true;
    }

    // An XML document as the old DOMDocument object was: async, load, readyState and
    // onreadystatechange besides the model every XML document has here.
    function newDomDocument() {
        const doc = emptyXmlDocument();
        let readyState = 4;
        let generation = 0; // a later load ends an earlier one still under way

        plainProperty(doc, 'async', true);
        plainProperty(doc, 'onreadystatechange', null);
        // Accepted for the pages that set them: nothing here validates or resolves.
        plainProperty(doc, 'validateOnParse', true);
        plainProperty(doc, 'resolveExternals', false);
        plainProperty(doc, 'preserveWhiteSpace', false);
        define(doc, 'readyState', {configurable: true, enumerable: true, get: () => readyState});

        function changeState(state) {
            readyState = state;
            const handler = doc.onreadystatechange;
            if (typeof handler === 'function')
                handler.call(doc);
        }

        // A refused address ends the load at once; the handler of an asynchronous load hears
        // of it after load() returned, as of any other outcome.
        function refused(run, later) {
            if (!later) {
                changeState(4);
                return;
            }
            readyState = 4;
            setTimeout(() => {
                if (run === generation)
                    changeState(4);
            }, 0);
        }

        function loaded(run, xhr, url) {
            const ok = takeResponse(doc, xhr, url);
            for (const state of [2, 3, 4]) {
                if (run !== generation)
                    break; // a handler started another load
                changeState(state);
            }
            return ok;
        }

        plainProperty(doc, 'load', function (url) {
            const run = ++generation;
            const text = String(url);
            const isAsync = !!doc.async;
            const address = ownAddress(text);
            clearDocument(doc);
            loadedFrom.delete(doc);
            if (address === null) {
                parseErrors.set(doc, parseErrorOf(E_ACCESSDENIED, 'Access is denied.', 0, 0, text));
                refused(run, isAsync);
                return false;
            }
            changeState(1);
            if (run !== generation)
                return false; // the handler started another load meanwhile
            const xhr = new XHR();
            xhrOpen.call(xhr, 'GET', address, isAsync);
            xhrOverrideMime.call(xhr, 'text/xml');
            if (isAsync) {
                xhr.onloadend = () => {
                    if (run === generation)
                        loaded(run, xhr, text);
                };
            }
            try {
                xhrSend.call(xhr);
            } catch (e) {
                // Refused or missing: the status (0) says so.
            }
            return isAsync ? true : loaded(run, xhr, text);
        });

        plainProperty(doc, 'loadXML', function (text) {
            ++generation;
            readyState = 4;
            loadedFrom.delete(doc);
            return loadXML.call(doc, text);
        });
        return doc;
    }

    // An XMLHTTP object: the browser's own request, kept to the page's origin, with the old
    // object's defaults (asynchronous unless told) and a responseXML also for other types.
    function newXmlHttp() {
        const xhr = new XHR();
        let response = null;

        plainProperty(xhr, 'open', function (method, url, async) {
            const address = ownAddress(url);
            if (address === null)
                throw oldError(E_ACCESSDENIED, 'Access is denied.');
            response = null;
            xhrOpen.call(xhr, String(method), address, async === undefined ? true : !!async);
        });
        plainProperty(xhr, 'send', function (body) {
            try {
                xhrSend.call(xhr, body === undefined ? null : body);
            } catch (e) {
                // A refused or missing file ends the request with status 0, as a failed one
                // does when asynchronous.
                if (!(e instanceof DOMException) || e.name !== 'NetworkError')
                    throw e;
            }
        });
        define(xhr, 'responseXML', {
            configurable: true,
            enumerable: true,
            get() {
                if (xhr.readyState !== 4)
                    return null;
                if (response === null) {
                    let parsed = null;
                    try {
                        parsed = nativeResponseXml.call(xhr);
                    } catch (e) {
                        // another responseType: parsed from the text below
                    }
                    if (isWellFormed(parsed)) {
                        response = parsed;
                    } else {
                        const result = parseReporting(xhr.responseText);
                        response = result.doc || emptyXmlDocument();
                        parseErrors.set(response, result.error);
                    }
                }
                return response;
            },
        });
        return xhr;
    }

    const DOM_DOCUMENT =
        /^(microsoft\.(freethreaded)?xmldom|msxml2?\.(freethreaded)?domdocument)(\.\d+\.\d+)?$/i;
    const XML_HTTP = /^(microsoft|msxml2?)\.xmlhttp(\.\d+\.\d+)?$/i;

    define(window, 'ActiveXObject', {
        configurable: true,
        writable: true,
        value: function ActiveXObject(progId) {
            const name = String(progId);
            if (DOM_DOCUMENT.test(name))
                return newDomDocument();
            if (XML_HTTP.test(name))
                return newXmlHttp();
            // Files, shells, streams, databases: nothing a page may have, as under the old
            // browser's safe settings.
            throw oldError(E_CANNOT_CREATE, "Automation server can't create object");
        },
    });

    // ---- XSL transformations of XML nodes

    // The output method the stylesheet names (the last xsl:output that names one).
    function outputMethod(stylesheet) {
        let method = '';
        for (const output of documentOf(stylesheet).getElementsByTagNameNS(XSLT, 'output'))
            method = output.getAttribute('method') || method;
        return method.trim().toLowerCase();
    }

    // The stylesheet with the addresses of what it includes or imports made absolute against
    // the file it was loaded from: the engine would take them relative to the page instead.
    function withAbsoluteIncludes(stylesheet) {
        const doc = documentOf(stylesheet);
        const base = loadedFrom.get(doc);
        const root = stylesheet === doc ? doc.documentElement : stylesheet;
        if (!base || !root)
            return stylesheet;
        const relative = (element) => {
            const href = element.getAttribute('href');
            return href !== null && !/^[a-z][a-z0-9+.-]*:/i.test(href);
        };
        const links = () => [...root.getElementsByTagNameNS(XSLT, 'include'),
            ...root.getElementsByTagNameNS(XSLT, 'import')];
        if (!links().some(relative))
            return stylesheet;
        const copy = emptyXmlDocument();
        copy.appendChild(copy.importNode(root, true));
        for (const element of [...copy.getElementsByTagNameNS(XSLT, 'include'),
            ...copy.getElementsByTagNameNS(XSLT, 'import')]) {
            if (relative(element))
                element.setAttribute('href', new URL(element.getAttribute('href'), base).href);
        }
        return copy;
    }

    function processorFor(stylesheet) {
        if (!(stylesheet instanceof Node) || !documentOf(stylesheet))
            throw new TypeError('The stylesheet is not an XML document.');
        const processor = new Processor();
        processor.importStylesheet(withAbsoluteIncludes(stylesheet));
        return processor;
    }

    function doctypeText(doctype) {
        if (!doctype)
            return '';
        let text = '<!DOCTYPE ' + doctype.name;
        if (doctype.publicId)
            text += ' PUBLIC "' + doctype.publicId + '"';
        if (doctype.systemId)
            text += (doctype.publicId ? ' "' : ' SYSTEM "') + doctype.systemId + '"';
        return text + '>';
    }

    // Whether the stylesheet can write an html element itself.
    function writesHtmlElement(stylesheet) {
        for (const element of documentOf(stylesheet).getElementsByTagName('*')) {
            const name = element.namespaceURI === XSLT
                ? (element.localName === 'element' ? element.getAttribute('name') || '' : '')
                : element.localName;
            if (name.toLowerCase() === 'html')
                return true;
        }
        return false;
    }

    // The text of html output. The engine gives it as a document, with html, head and body
    // elements added where the stylesheet wrote none; those are left out again.
    function htmlOutput(result, stylesheet) {
        if (writesHtmlElement(stylesheet) || !result.body) {
            const root = result.documentElement;
            return doctypeText(result.doctype) + (root ? root.outerHTML : '');
        }
        return (result.head ? result.head.innerHTML : '') + result.body.innerHTML;
    }

    function transformFailed() {
        return oldError(E_FAIL, 'The stylesheet could not be applied.');
    }

    function transformNode(stylesheet) {
        const processor = processorFor(stylesheet);
        if (outputMethod(stylesheet) === 'text') {
            const fragment = processor.transformToFragment(this, emptyXmlDocument());
            if (!fragment)
                throw transformFailed();
            return fragment.textContent;
        }
        const result = processor.transformToDocument(this);
        if (!result)
            throw transformFailed();
        if (result instanceof HTMLDocument) // asked for, or implied by an html root element
            return htmlOutput(result, stylesheet);
        if (isWellFormed(result))
            return new Serializer().serializeToString(result);
        // Several top-level elements or text beside them: output all the same, not a document.
        const fragment = processor.transformToFragment(this, emptyXmlDocument());
        if (!fragment)
            throw transformFailed();
        return new Serializer().serializeToString(fragment);
    }

    function transformNodeToObject(stylesheet, output) {
        if (!(output instanceof Document) || output instanceof HTMLDocument)
            throw new TypeError('The output object is not an XML document.');
        let result;
        if (outputMethod(stylesheet) === 'text') {
            result = parse(transformNode.call(this, stylesheet));
        } else {
            result = processorFor(stylesheet).transformToDocument(this);
            if (result && !(result instanceof HTMLDocument) && !isWellFormed(result))
                result = null;
        }
        if (!result)
            throw transformFailed();
        takeContent(output, result);
        parseErrors.set(output, parsedWell);
        loadedFrom.delete(output);
    }

    xmlMethod(Node.prototype, 'transformNode', transformNode);
    xmlMethod(Node.prototype, 'transformNodeToObject', transformNodeToObject);

    // ---- document.all: what the browser's own collection lacks

    if (typeof HTMLAllCollection === 'function') {
        const all = HTMLAllCollection.prototype;
        const itemOf = all.item;
        define(all, 'tags', {
            configurable: true,
            writable: true,
            value: function tags(tagName) {
                const doc = this.length > 0 ? this[0].ownerDocument : document;
                return doc.getElementsByTagName(String(tagName));
            },
        });
        // item(name, index): the index-th of the elements of that name or id.
        define(all, 'item', {
            configurable: true,
            writable: true,
            value: function item(name, index) {
                const found = itemOf.call(this, name);
                if (index === undefined || found === null)
                    return found;
                if (found instanceof Element)
                    return Number(index) === 0 ? found : null;
                return found.item(Number(index));
            },
        });
    }

    // ---- attachEvent and detachEvent on elements, the document and the window

    // target -> event type -> handler -> the listener added for it (a handler counts once).
    const attached = new WeakMap();

    function eventType(name) {
        const text = String(name);
        return /^on./i.test(text) ? text.slice(2).toLowerCase() : null;
    }

    define(EventTarget.prototype, 'attachEvent', {
        configurable: true,
        writable: true,
        value: function attachEvent(name, handler) {
            const type = eventType(name);
            if (type === null || typeof handler !== 'function')
                return false;
            const target = this == null ? window : this;
            let types = attached.get(target);
            if (!types)
                attached.set(target, types = new Map());
            let handlers = types.get(type);
            if (!handlers)
                types.set(type, handlers = new Map());
            if (!handlers.has(handler)) {
                // The old browser called these on the window, with the event also in
                // window.event.
                const listener = (event) => handler.call(window, event);
                handlers.set(handler, listener);
                addListener.call(target, type, listener);
            }
            return true;
        },
    });
    define(EventTarget.prototype, 'detachEvent', {
        configurable: true,
        writable: true,
        value: function detachEvent(name, handler) {
            const type = eventType(name);
            const target = this == null ? window : this;
            const types = attached.get(target);
            const handlers = types && type !== null ? types.get(type) : undefined;
            const listener = handlers ? handlers.get(handler) : undefined;
            if (listener === undefined)
                return;
            handlers.delete(handler);
            removeListener.call(target, type, listener);
        },
    });
})();
