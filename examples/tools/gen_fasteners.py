#!/usr/bin/env python3
"""Generates the data of the bundled sample catalog (examples/fasteners/).

Writes the data blocks (root block and fragments), control.xml, the stock
side-data file examples/fasteners-stock.xml and the PNG images. The
stylesheets, CSS, script and static pages are written by hand and are not
touched. Output is deterministic: running the script twice gives the same
bytes, so the committed files can be checked against it.

    python3 examples/tools/gen_fasteners.py [EXAMPLES_DIR]
"""

import os
import struct
import sys
import zlib
from xml.sax.saxutils import escape, quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.dirname(HERE)

USD_RATE = 1.09


def ascii_xml(text):
    # Catalog blocks are read as windows-1252 bytes with any encoding
    # declaration ignored, so everything non-ASCII goes out as a reference.
    return text.encode("ascii", "xmlcharrefreplace")


def t(s):
    return escape(s)


def a(s):
    return quoteattr(s)


def money(x):
    return "%.2f" % x


# ---------------------------------------------------------------------------
# Catalog structure
# ---------------------------------------------------------------------------

def sizes(pairs):
    """[(d, [l, ...]), ...] -> [(d, l), ...]"""
    return [(d, l) for d, ls in pairs for l in ls]


def thread_price(base, d, l):
    return base * (d ** 1.55) * ((l + 8) / 18.0) ** 0.75


def pack_for(d, l):
    vol = d * d * l
    if vol <= 400:
        return 200
    if vol <= 1500:
        return 100
    if vol <= 6000:
        return 50
    return 25


def fmt_num(x):
    return ("%g" % x)


# Each family: the articles are generated from a size list; dimension columns
# depend on the family's kind.
FAMILIES = {}


def fam(group, **kw):
    FAMILIES.setdefault(group, []).append(kw)


M = "metric"      # metric thread: size "M6 x 20"
T = "tapping"     # tapping/wood screw: size "4.2 x 19"

# 1100 Machine screws
fam(1100, id=1110, kind=M, name="Pan head screws ISO 7045, cross recess, steel 4.8 zinc plated",
    name_de="Linsenkopfschrauben ISO 7045, Kreuzschlitz, Stahl 4.8 verzinkt",
    std="ISO 7045", alt="DIN 7985", mat="Steel 4.8", fin="Zinc plated", drive="PH",
    code="7045Z", drawing="drw-screw.png", base=0.52, head=lambda d: (2.0 * d, 0.7 * d),
    sizes=sizes([(3, [6, 8, 10, 12, 16, 20]), (4, [6, 8, 10, 12, 16, 20, 25, 30]),
                 (5, [8, 10, 12, 16, 20, 25, 30, 40]), (6, [10, 12, 16, 20, 25, 30, 40])]),
    desc="Cross-recessed pan head screws for sheet metal, housings and electrical work.",
    desc_de="Linsenkopfschrauben mit Kreuzschlitz f\u00fcr Blech, Geh\u00e4use und Elektroinstallation.")
fam(1100, id=1120, kind=M, name="Countersunk screws ISO 7046, cross recess, steel 4.8 zinc plated",
    name_de="Senkkopfschrauben ISO 7046, Kreuzschlitz, Stahl 4.8 verzinkt",
    std="ISO 7046", alt="DIN 965", mat="Steel 4.8", fin="Zinc plated", drive="PH",
    code="7046Z", drawing="drw-screw.png", base=0.50, head=lambda d: (2.0 * d, 0.6 * d),
    sizes=sizes([(3, [6, 8, 10, 12, 16, 20]), (4, [8, 10, 12, 16, 20, 25, 30]),
                 (5, [10, 12, 16, 20, 25, 30]), (6, [12, 16, 20, 25, 30, 40])]),
    desc="Flush-fitting countersunk screws for hinges, fittings and profiles.",
    desc_de="Fl\u00e4chenb\u00fcndige Senkkopfschrauben f\u00fcr Scharniere, Beschl\u00e4ge und Profile.")
fam(1100, id=1130, kind=M, name="Socket head cap screws ISO 4762, steel 8.8 zinc plated",
    name_de="Zylinderschrauben mit Innensechskant ISO 4762, Stahl 8.8 verzinkt",
    std="ISO 4762", alt="DIN 912", mat="Steel 8.8", fin="Zinc plated", drive="Hex socket",
    code="4762Z", drawing="drw-screw.png", base=0.95, head=lambda d: (1.5 * d, 1.0 * d),
    sizes=sizes([(4, [10, 16, 20, 25]), (5, [10, 16, 20, 25, 30]), (6, [12, 16, 20, 25, 30, 40]),
                 (8, [16, 20, 25, 30, 40, 50]), (10, [20, 25, 30, 40, 50]), (12, [30, 40, 50])]),
    offers={(8, 30): (0.80, "2025-03-31")},
    desc="High-strength socket head cap screws for machine building and jigs.",
    desc_de="Hochfeste Zylinderschrauben f\u00fcr Maschinen- und Vorrichtungsbau.")
fam(1100, id=1140, kind=M, name="Button head screws ISO 7380, stainless steel A2",
    name_de="Linsenkopfschrauben mit Innensechskant ISO 7380, Edelstahl A2",
    std="ISO 7380", alt="", mat="Stainless steel A2-70", fin="Plain", drive="Hex socket",
    code="7380A2", drawing="drw-screw.png", base=1.60, head=lambda d: (1.75 * d, 0.55 * d),
    sizes=sizes([(3, [6, 8, 10]), (4, [8, 10, 12, 16]), (5, [10, 12, 16, 20]), (6, [12, 16, 20, 25])]),
    desc="Low-profile button head screws with hexagon socket, corrosion resistant.",
    desc_de="Flache Linsenkopfschrauben mit Innensechskant, korrosionsbest\u00e4ndig.")

# 1200 Self-tapping screws
fam(1200, id=1210, kind=T, name="Pan head tapping screws ISO 7049, stainless steel A2",
    name_de="Linsen-Blechschrauben ISO 7049, Edelstahl A2",
    std="ISO 7049", alt="DIN 7981", mat="Stainless steel A2", fin="Plain", drive="PH",
    code="7049A2", drawing="drw-screw.png", base=1.10, head=lambda d: (2.0 * d, 0.75 * d),
    sizes=sizes([(2.9, [9.5, 13, 16]), (3.5, [9.5, 13, 16, 19]), (3.9, [13, 16, 19, 25]),
                 (4.2, [13, 16, 19, 25, 32]), (4.8, [16, 19, 25, 32])]),
    desc="Thread-forming screws for thin sheet metal; no pre-tapping required.",
    desc_de="Gewindeformende Schrauben f\u00fcr d\u00fcnne Bleche; kein Vorschneiden n\u00f6tig.")
fam(1200, id=1220, kind=T, name="Countersunk tapping screws ISO 7050, steel zinc plated",
    name_de="Senk-Blechschrauben ISO 7050, Stahl verzinkt",
    std="ISO 7050", alt="DIN 7982", mat="Case-hardened steel", fin="Zinc plated", drive="PH",
    code="7050Z", drawing="drw-screw.png", base=0.55, head=lambda d: (2.0 * d, 0.6 * d),
    sizes=sizes([(2.9, [9.5, 13]), (3.5, [9.5, 13, 16, 19]), (3.9, [13, 16, 19]),
                 (4.2, [13, 16, 19, 25]), (4.8, [19, 25, 32])]),
    desc="Countersunk tapping screws for flush fixing of sheet metal parts.",
    desc_de="Senk-Blechschrauben f\u00fcr fl\u00e4chenb\u00fcndige Befestigung von Blechteilen.")

# 1300 Wood screws (the last family opens itself together with its group)
fam(1300, id=1310, kind=T, name="Chipboard screws, countersunk, Pozidriv, yellow zinc",
    name_de="Spanplattenschrauben, Senkkopf, Pozidriv, gelb verzinkt",
    std="", alt="", mat="Case-hardened steel", fin="Yellow zinc", drive="PZ",
    code="SPZG", drawing="drw-woodscrew.png", base=0.30, head=lambda d: (2.0 * d, 0.6 * d),
    sizes=sizes([(3.0, [16, 20, 25, 30]), (3.5, [20, 25, 30, 35, 40]), (4.0, [25, 30, 35, 40, 50]),
                 (4.5, [35, 40, 50, 60]), (5.0, [40, 50, 60, 70, 80]), (6.0, [60, 80, 100])]),
    offers={(4.0, 40): (0.55, "2025-02-28")},
    desc="Universal wood screws with partial thread and sharp point for chipboard and softwood.",
    desc_de="Universal-Holzschrauben mit Teilgewinde und scharfer Spitze f\u00fcr Spanplatten und Weichholz.")
fam(1300, id=1320, kind=T, name="Chipboard screws, countersunk, Torx, stainless steel A2",
    name_de="Spanplattenschrauben, Senkkopf, Torx, Edelstahl A2",
    std="", alt="", mat="Stainless steel A2", fin="Plain", drive="TX",
    code="SPTA2", drawing="drw-woodscrew.png", base=0.85, head=lambda d: (2.0 * d, 0.6 * d),
    sizes=sizes([(3.5, [20, 30, 40]), (4.0, [30, 40, 50]), (4.5, [40, 50, 60]), (5.0, [50, 60, 80])]),
    desc="Stainless chipboard screws for outdoor timber and damp rooms.",
    desc_de="Rostfreie Spanplattenschrauben f\u00fcr Holz im Au\u00dfenbereich und Feuchtr\u00e4ume.")
fam(1300, id=1330, kind=T, auto="AUTOEXPAND",
    name="Decking screws, Torx, stainless steel A4",
    name_de="Terrassenschrauben, Torx, Edelstahl A4",
    std="", alt="", mat="Stainless steel A4", fin="Plain", drive="TX",
    code="TDA4", drawing="drw-woodscrew.png", base=1.05, head=lambda d: (1.8 * d, 0.5 * d),
    sizes=sizes([(5.0, [40, 50, 60, 70]), (5.5, [50, 60, 70, 80])]),
    desc="Decking screws with cutting point and small raised head for hardwood decking.",
    desc_de="Terrassenschrauben mit Bohrspitze und kleinem Kopf f\u00fcr Hartholzdielen.")

# 2100 Hexagon bolts
fam(2100, id=2110, kind=M, name="Hexagon head bolts ISO 4014, part thread, steel 8.8 zinc plated",
    name_de="Sechskantschrauben ISO 4014 mit Schaft, Stahl 8.8 verzinkt",
    std="ISO 4014", alt="DIN 931", mat="Steel 8.8", fin="Zinc plated", drive="Hexagon",
    code="4014Z", drawing="drw-hexbolt.png", base=0.78, head=lambda d: (1.6 * d, 0.65 * d),
    sizes=sizes([(8, [50, 60, 70, 80, 100]), (10, [50, 60, 70, 80, 100, 120]),
                 (12, [60, 80, 100, 120]), (16, [80, 100, 120])]),
    desc="Hexagon head bolts with plain shank for structural and machine connections.",
    desc_de="Sechskantschrauben mit Schaft f\u00fcr Stahlbau- und Maschinenverbindungen.")
fam(2100, id=2120, kind=M, name="Hexagon head screws ISO 4017, full thread, steel 8.8 zinc plated",
    name_de="Sechskantschrauben ISO 4017 mit Gewinde bis Kopf, Stahl 8.8 verzinkt",
    std="ISO 4017", alt="DIN 933", mat="Steel 8.8", fin="Zinc plated", drive="Hexagon",
    code="4017Z", drawing="drw-hexbolt.png", base=0.70, head=lambda d: (1.6 * d, 0.65 * d),
    sizes=sizes([(5, [10, 16, 20, 25, 30]), (6, [12, 16, 20, 25, 30, 40]), (8, [16, 20, 25, 30, 40, 50]),
                 (10, [20, 25, 30, 40, 50]), (12, [25, 30, 40, 50])]),
    desc="Fully threaded hexagon head screws, the workhorse of every workshop.",
    desc_de="Sechskantschrauben mit Gewinde bis Kopf, der Allrounder jeder Werkstatt.")
fam(2190, id=2191, kind=M, name="Hexagon head screws ISO 4017, stainless steel A2-70",
    name_de="Sechskantschrauben ISO 4017, Edelstahl A2-70",
    std="ISO 4017", alt="DIN 933", mat="Stainless steel A2-70", fin="Plain", drive="Hexagon",
    code="4017A2", drawing="drw-hexbolt.png", base=1.45, head=lambda d: (1.6 * d, 0.65 * d),
    sizes=sizes([(5, [16, 20, 25]), (6, [16, 20, 25, 30]), (8, [20, 25, 30, 40]), (10, [25, 30, 40])]),
    desc="Stainless hexagon head screws for outdoor and food-processing equipment.",
    desc_de="Rostfreie Sechskantschrauben f\u00fcr Au\u00dfenbereich und Lebensmitteltechnik.")
fam(2190, id=2192, kind=M, name="Hexagon head screws ISO 4017, stainless steel A4-80",
    name_de="Sechskantschrauben ISO 4017, Edelstahl A4-80",
    std="ISO 4017", alt="DIN 933", mat="Stainless steel A4-80", fin="Plain", drive="Hexagon",
    code="4017A4", drawing="drw-hexbolt.png", base=2.10, head=lambda d: (1.6 * d, 0.65 * d),
    sizes=sizes([(6, [16, 20, 25]), (8, [20, 25, 30, 40]), (10, [25, 30, 40])]),
    desc="Acid-resistant A4 screws for marine and chemical environments.",
    desc_de="S\u00e4urebest\u00e4ndige A4-Schrauben f\u00fcr Meeres- und Chemieumgebung.")

# 2200 Nuts
NUT = "nut"
fam(2200, id=2210, kind=NUT, name="Hexagon nuts ISO 4032, steel 8 zinc plated",
    name_de="Sechskantmuttern ISO 4032, Stahl 8 verzinkt",
    std="ISO 4032", alt="DIN 934", mat="Steel 8", fin="Zinc plated", drive="Hexagon",
    code="4032Z", drawing="drw-nut.png", base=0.30, sizes=[3, 4, 5, 6, 8, 10, 12, 16, 20],
    hfac=0.8, offers={(8, None): (2.10, "2025-03-31")},
    desc="Standard hexagon nuts for bolts and threaded rod.",
    desc_de="Standard-Sechskantmuttern f\u00fcr Schrauben und Gewindestangen.")
fam(2200, id=2220, kind=NUT, name="Nylon insert lock nuts ISO 10511, steel 8 zinc plated",
    name_de="Sicherungsmuttern mit Klemmteil ISO 10511, Stahl 8 verzinkt",
    std="ISO 10511", alt="DIN 985", mat="Steel 8", fin="Zinc plated", drive="Hexagon",
    code="10511Z", drawing="drw-nut.png", base=0.55, sizes=[3, 4, 5, 6, 8, 10, 12, 16],
    hfac=1.0,
    desc="Self-locking nuts with polyamide insert; resist loosening under vibration.",
    desc_de="Selbstsichernde Muttern mit Polyamidring; sicher gegen Losdrehen bei Vibration.")
fam(2200, id=2230, kind=NUT, name="Hexagon flange nuts DIN 6923, steel 8 zinc plated",
    name_de="Sechskantmuttern mit Flansch DIN 6923, Stahl 8 verzinkt",
    std="DIN 6923", alt="", mat="Steel 8", fin="Zinc plated", drive="Hexagon",
    code="6923Z", drawing="drw-nut.png", base=0.60, sizes=[5, 6, 8, 10, 12], hfac=0.9,
    desc="Flange nuts spread the load and often make a washer unnecessary.",
    desc_de="Flanschmuttern verteilen die Last und ersetzen oft die Unterlegscheibe.")
fam(2200, id=2240, kind=NUT, name="Domed cap nuts DIN 1587, stainless steel A2",
    name_de="Hutmuttern DIN 1587, Edelstahl A2",
    std="DIN 1587", alt="", mat="Stainless steel A2", fin="Polished", drive="Hexagon",
    code="1587A2", drawing="drw-nut.png", base=2.20, sizes=[4, 5, 6, 8, 10, 12], hfac=1.6,
    desc="Decorative cap nuts that cover the thread end and protect against injury.",
    desc_de="Dekorative Hutmuttern, die das Gewindeende abdecken und vor Verletzungen sch\u00fctzen.")

# 2300 Washers
WASHER = "washer"
fam(2300, id=2310, kind=WASHER, name="Flat washers ISO 7089, steel zinc plated",
    name_de="Unterlegscheiben ISO 7089, Stahl verzinkt",
    std="ISO 7089", alt="DIN 125 A", mat="Steel 200 HV", fin="Zinc plated",
    code="7089Z", drawing="drw-washer.png", base=0.10, sizes=[3, 4, 5, 6, 8, 10, 12, 16, 20],
    dfac=2.0,
    desc="Flat washers for hexagon bolts and nuts.",
    desc_de="Flache Scheiben f\u00fcr Sechskantschrauben und -muttern.")
fam(2300, id=2320, kind=WASHER, name="Spring lock washers DIN 127 B, spring steel",
    name_de="Federringe DIN 127 B, Federstahl",
    std="DIN 127 B", alt="", mat="Spring steel", fin="Zinc plated",
    code="127Z", drawing="drw-washer.png", base=0.14, sizes=[4, 5, 6, 8, 10, 12, 16], dfac=1.8,
    desc="Split spring washers; retained for maintenance of existing installations.",
    desc_de="Federringe; f\u00fcr die Instandhaltung bestehender Anlagen.")
fam(2300, id=2330, kind=WASHER, name="Large fender washers ISO 7093, steel zinc plated",
    name_de="Karosseriescheiben ISO 7093, Stahl verzinkt",
    std="ISO 7093", alt="DIN 9021", mat="Steel 200 HV", fin="Zinc plated",
    code="7093Z", drawing="drw-washer.png", base=0.18, sizes=[4, 5, 6, 8, 10, 12, 16], dfac=3.0,
    desc="Large outer diameter for soft materials and oversized holes.",
    desc_de="Gro\u00dfer Au\u00dfendurchmesser f\u00fcr weiche Werkstoffe und Langl\u00f6cher.")

# 3100 / 3200 Anchors
ANCHOR = "anchor"
fam(3100, id=3110, kind=ANCHOR, name="Nylon expansion plugs",
    name_de="Nylon-Spreizd\u00fcbel", std="", alt="", mat="Polyamide", fin="Natural",
    code="NP", drawing="drw-anchor.png", base=0.030,
    sizes=[(5, 25), (6, 30), (8, 40), (10, 50), (12, 60), (14, 70)],
    screw={5: "3.0-4.0", 6: "4.0-5.0", 8: "4.5-6.0", 10: "6.0-8.0", 12: "8.0-10.0", 14: "10.0-12.0"},
    desc="Four-way expansion plugs for concrete, solid brick and natural stone.",
    desc_de="Vierfach spreizende D\u00fcbel f\u00fcr Beton, Vollziegel und Naturstein.")
fam(3100, id=3120, kind=ANCHOR, name="Frame fixings with countersunk screw",
    name_de="Rahmend\u00fcbel mit Senkkopfschraube", std="", alt="", mat="Polyamide", fin="Screw zinc plated",
    code="FF", drawing="drw-anchor.png", base=0.028,
    sizes=[(8, 80), (8, 100), (10, 100), (10, 120), (10, 140), (10, 160)],
    screw={8: "6.0", 10: "7.0"},
    desc="Long plugs for fixing window and door frames through the frame.",
    desc_de="Lange D\u00fcbel zur Durchsteckmontage von Fenster- und T\u00fcrrahmen.")
fam(3200, id=3210, kind=ANCHOR, name="Wedge anchors, steel zinc plated",
    name_de="Bolzenanker, Stahl verzinkt", std="ETA option 7", alt="", mat="Steel", fin="Zinc plated",
    code="WA", drawing="drw-anchor.png", base=0.32,
    sizes=[(8, 75), (8, 95), (10, 90), (10, 110), (10, 130), (12, 100), (12, 120), (12, 150)],
    screw={8: "M8", 10: "M10", 12: "M12"},
    desc="Heavy-duty wedge anchors for uncracked concrete.",
    desc_de="Schwerlast-Bolzenanker f\u00fcr ungerissenen Beton.")
fam(3200, id=3220, kind=ANCHOR, name="Sleeve anchors with hexagon bolt",
    name_de="H\u00fclsenanker mit Sechskantschraube", std="", alt="", mat="Steel", fin="Zinc plated",
    code="SA", drawing="drw-anchor.png", base=0.36,
    sizes=[(10, 60), (12, 80), (12, 100), (15, 100), (15, 120)],
    screw={10: "M6", 12: "M8", 15: "M10"},
    desc="Sleeve anchors for concrete, brick and block masonry.",
    desc_de="H\u00fclsenanker f\u00fcr Beton, Ziegel- und Blockmauerwerk.")
# The offer group holds one family with one article. Marks only act on the
# last child of a level, so on only children they redirect nothing else:
# navigating to 3310 opens it and selects the featured pack.
fam(3300, id=3310, kind=ANCHOR, auto="AUTOSELECTEXPAND", articleAuto="AUTOSELECT",
    name="Wedge anchor value pack",
    name_de="Bolzenanker im Vorteilspack", std="ETA option 7", alt="", mat="Steel", fin="Zinc plated",
    code="WAV", drawing="drw-anchor.png", base=0.26, sizes=[(10, 90)],
    screw={10: "M10"}, allOffer=True, offerUntil="2025-01-31",
    desc="This month only: wedge anchors M10 in a large value pack at a special price.",
    desc_de="Nur in diesem Monat: Bolzenanker M10 im gro\u00dfen Vorteilspack zum Sonderpreis.")

# 4100 Rivets (kept in the root block, not a fragment)
RIVET = "rivet"
fam(4100, id=4110, kind=RIVET, name="Blind rivets, dome head, aluminium/steel",
    name_de="Blindniete, Flachrundkopf, Aluminium/Stahl", std="ISO 15983", alt="DIN 7337",
    mat="Aluminium", fin="Plain", code="BRAL", drawing="drw-rivet.png", base=0.018,
    sizes=[(3.2, 6), (3.2, 8), (3.2, 10), (4.0, 8), (4.0, 10), (4.0, 12), (4.8, 10), (4.8, 12), (4.8, 16)],
    desc="Blind rivets for joining sheet metal from one side.",
    desc_de="Blindniete zum einseitigen Verbinden von Blechen.")
fam(4100, id=4120, kind=RIVET, name="Blind rivets, dome head, stainless steel A2",
    name_de="Blindniete, Flachrundkopf, Edelstahl A2", std="ISO 15983", alt="",
    mat="Stainless steel A2", fin="Plain", code="BRA2", drawing="drw-rivet.png", base=0.050,
    sizes=[(3.2, 8), (3.2, 10), (4.0, 10), (4.0, 12), (4.8, 12), (4.8, 16)],
    desc="All-stainless blind rivets for corrosive surroundings.",
    desc_de="Blindniete ganz aus Edelstahl f\u00fcr korrosive Umgebung.")

# 5100 / 5200 Tools
BIT = "bit"
fam(5100, id=5110, kind=BIT, name="Phillips and Pozidriv bits, 25 mm, 1/4\"",
    name_de="Phillips- und Pozidriv-Bits, 25 mm, 1/4\"", std="ISO 1173 C 6.3", alt="",
    mat="S2 tool steel", fin="Black oxide", code="BIT", drawing="drw-bit.png",
    sizes=[("PH1", 0.55), ("PH2", 0.55), ("PH3", 0.60), ("PZ1", 0.55), ("PZ2", 0.55), ("PZ3", 0.60)],
    pack=10, length=25,
    desc="Impact-rated insert bits for cordless drivers.",
    desc_de="Schlagfeste Einsatz-Bits f\u00fcr Akkuschrauber.")
fam(5100, id=5120, kind=BIT, name="Torx bits, 25 mm, 1/4\"",
    name_de="Torx-Bits, 25 mm, 1/4\"", std="ISO 1173 C 6.3", alt="",
    mat="S2 tool steel", fin="Black oxide", code="BIT", drawing="drw-bit.png",
    sizes=[("T10", 0.60), ("T15", 0.60), ("T20", 0.60), ("T25", 0.60), ("T27", 0.65), ("T30", 0.65), ("T40", 0.70)],
    pack=10, length=25,
    desc="Torx bits for wood, decking and machine screws with hexalobular drive.",
    desc_de="Torx-Bits f\u00fcr Holz-, Terrassen- und Maschinenschrauben mit Innensechsrund.")
DRILL = "drill"
fam(5200, id=5210, kind=DRILL, name="HSS twist drills DIN 338, ground",
    name_de="HSS-Spiralbohrer DIN 338, geschliffen", std="DIN 338", alt="",
    mat="HSS", fin="Bright", code="HSS", drawing="drw-drill.png",
    sizes=[x / 2.0 for x in range(2, 27)], base=0.42, offers={(6.0, None): (0.95, "2025-02-28")},
    desc="Ground HSS jobber drills with 118 degree point for steel, cast iron and non-ferrous metals.",
    desc_de="Geschliffene HSS-Bohrer mit 118\u00b0 Spitzenwinkel f\u00fcr Stahl, Guss und NE-Metalle.")
fam(5200, id=5220, kind=DRILL, name="Masonry drill bits with carbide tip",
    name_de="Steinbohrer mit Hartmetallschneide", std="", alt="",
    mat="Tungsten carbide / steel", fin="Sand blasted", code="MDB", drawing="drw-drill.png",
    sizes=[4, 5, 6, 7, 8, 10, 12, 14], base=1.20,
    desc="Masonry bits for brick, block and stone; use without hammer action in soft materials.",
    desc_de="Steinbohrer f\u00fcr Ziegel, Block und Stein; in weichen Baustoffen ohne Schlag bohren.")

KIT = "kit"
fam(5300, id=5310, kind=KIT, name="Assortment cases",
    name_de="Sortimentskoffer", std="", alt="", mat="Mixed", fin="", code="KIT",
    drawing="drw-kit.png",
    desc="Ready-filled cases with the most common sizes; every compartment is refillable from stock.",
    desc_de="Fertig best\u00fcckte Koffer mit den g\u00e4ngigsten Gr\u00f6\u00dfen; jedes Fach l\u00e4sst sich aus dem Lager nachf\u00fcllen.")

# Kits refer to articles elsewhere in the catalog by family and size.
KITS = [
    dict(name="Plug and screw case, 455 pieces", name_de="D\u00fcbel- und Schraubenkoffer, 455 Teile",
         price=29.90, contains=[(3110, (6, 30), 150), (3110, (8, 40), 100), (3110, (10, 50), 30),
                                (1310, (4.0, 40), 100), (1310, (5.0, 50), 75)]),
    dict(name="Metric nut and bolt case, 520 pieces", name_de="Metrischer Schrauben- und Mutternkoffer, 520 Teile",
         price=34.50, contains=[(2120, (6, 20), 60), (2120, (8, 25), 50), (2120, (10, 30), 30),
                                (2210, (6, None), 100), (2210, (8, None), 80), (2210, (10, None), 40),
                                (2310, (6, None), 80), (2310, (8, None), 80)]),
    dict(name="Stainless steel assortment A2, 380 pieces", name_de="Edelstahl-Sortiment A2, 380 Teile",
         price=46.00, contains=[(2191, (6, 20), 40), (2191, (8, 25), 30), (2240, (6, None), 30),
                                (1140, (5, 12), 80), (1210, (4.2, 16), 100), (1320, (4.0, 40), 100)]),
    dict(name="Anchor case, heavy duty, 64 pieces", name_de="Schwerlast-Ankerkoffer, 64 Teile",
         price=52.00, contains=[(3210, (8, 75), 20), (3210, (10, 90), 20), (3220, (10, 60), 12),
                                (3220, (12, 80), 12), (3110, (10, 50), 16)]),
]

GROUPS = {
    1000: [dict(id=1100, name="Machine screws", name_de="Maschinenschrauben"),
           dict(id=1200, name="Self-tapping screws", name_de="Blechschrauben"),
           dict(id=1300, name="Wood screws", name_de="Holzschrauben", auto="AUTOEXPAND")],
    2000: [dict(id=2100, name="Hexagon bolts and screws", name_de="Sechskantschrauben"),
           dict(id=2200, name="Nuts", name_de="Muttern"),
           dict(id=2300, name="Washers", name_de="Scheiben")],
    3000: [dict(id=3100, name="Plastic anchors", name_de="Kunststoffd\u00fcbel"),
           dict(id=3200, name="Metal anchors", name_de="Metallanker"),
           dict(id=3300, name="Offer of the month", name_de="Angebot des Monats")],
    4000: [dict(id=4100, name="Blind rivets", name_de="Blindniete", inline=True)],
    5000: [dict(id=5100, name="Screwdriver bits", name_de="Bits"),
           dict(id=5200, name="Drill bits", name_de="Bohrer"),
           dict(id=5300, name="Assortments and kits", name_de="Sortimente")],
}

SUBGROUPS = {2100: dict(id=2190, name="Stainless steel hexagon screws", name_de="Edelstahl-Sechskantschrauben")}

SECTIONS = [
    dict(id=1000, name="Screws", name_de="Schrauben",
         desc="Machine, tapping and wood screws in steel and stainless steel.",
         desc_de="Maschinen-, Blech- und Holzschrauben aus Stahl und Edelstahl."),
    dict(id=2000, name="Bolts, nuts and washers", name_de="Schrauben, Muttern und Scheiben",
         desc="Hexagon bolts to ISO 4014/4017 with matching nuts and washers.",
         desc_de="Sechskantschrauben nach ISO 4014/4017 mit passenden Muttern und Scheiben."),
    dict(id=3000, name="Anchors and fixings", name_de="D\u00fcbel und Anker",
         desc="Plastic plugs and metal anchors for concrete and masonry.",
         desc_de="Kunststoffd\u00fcbel und Metallanker f\u00fcr Beton und Mauerwerk."),
    dict(id=4000, name="Rivets", name_de="Niete",
         desc="Blind rivets for one-sided joining of sheet metal.",
         desc_de="Blindniete zum einseitigen Verbinden von Blech."),
    dict(id=5000, name="Tools", name_de="Werkzeuge",
         desc="Bits, drills and ready-filled assortment cases.",
         desc_de="Bits, Bohrer und fertig best\u00fcckte Sortimentskoffer."),
]

# Catalog objects that the fragments fill; 2190 sits inside fragment 2100.
FRAGMENT_ORDER = [1100, 1200, 1300, 2100, 2190, 2200, 2300, 3100, 3200, 3300, 5100, 5200, 5300]
PLAIN_FRAGMENTS = {3300}     # stored uncompressed

# ---------------------------------------------------------------------------
# Article generation
# ---------------------------------------------------------------------------

ARTICLES = {}     # (family id, size key) -> article dict
ALL_ARTICLES = []


def ean13(n):
    digits = "40" + "%010d" % n
    s = sum(int(c) * (3 if i % 2 else 1) for i, c in enumerate(digits))
    return digits + str((10 - s % 10) % 10)


def build_articles(f):
    kind = f["kind"]
    out = []
    offers = f.get("offers", {})
    if kind in (M, T):
        for d, l in f["sizes"]:
            dk, hk = f["head"](d)
            if kind == M:
                size = "M%s x %s" % (fmt_num(d), fmt_num(l))
                ident = "%s-M%sX%s" % (f["code"], fmt_num(d), fmt_num(l))
                dims = [("d", "Thread", "M%s" % fmt_num(d)), ("l", "Length", fmt_num(l)),
                        ("dk", "Head diameter", "%.1f" % dk), ("k", "Head height", "%.1f" % hk)]
            else:
                size = "%s x %s" % (fmt_num(d), fmt_num(l))
                ident = "%s-%sX%s" % (f["code"], fmt_num(d).replace(".", ""), fmt_num(l).replace(".", ""))
                dims = [("d", "Diameter", fmt_num(d)), ("l", "Length", fmt_num(l)),
                        ("dk", "Head diameter", "%.1f" % dk)]
            pack = pack_for(d, l)
            price = thread_price(f["base"], d, l) * pack / 100.0
            weight = 7.85 * 3.1416 * (d / 2.0) ** 2 * l / 1000.0 * 1.15
            out.append(dict(key=(d, l), size=size, ident=ident, dims=dims, pack=pack,
                            price=price, weight=weight))
    elif kind == NUT:
        for d in f["sizes"]:
            s = {3: 5.5, 4: 7, 5: 8, 6: 10, 8: 13, 10: 16, 12: 18, 16: 24, 20: 30}[d]
            m = d * f["hfac"]
            pack = 200 if d <= 6 else (100 if d <= 10 else 50)
            price = f["base"] * d ** 1.5 * pack / 100.0
            out.append(dict(key=(d, None), size="M%d" % d, ident="%s-M%d" % (f["code"], d),
                            dims=[("d", "Thread", "M%d" % d), ("s", "Width across flats", fmt_num(s)),
                                  ("m", "Height", "%.1f" % m)],
                            pack=pack, price=price, weight=0.9 * s * s * m / 1000.0))
    elif kind == WASHER:
        for d in f["sizes"]:
            d1 = {3: 3.2, 4: 4.3, 5: 5.3, 6: 6.4, 8: 8.4, 10: 10.5, 12: 13, 16: 17, 20: 21}[d]
            d2 = round(d * f["dfac"] + 1, 0)
            h = 0.5 if d <= 4 else (1.0 if d <= 6 else (1.6 if d <= 10 else 2.5))
            pack = 500 if d <= 6 else (200 if d <= 12 else 100)
            price = f["base"] * d ** 1.3 * pack / 100.0
            out.append(dict(key=(d, None), size="M%d" % d, ident="%s-M%d" % (f["code"], d),
                            dims=[("d1", "Inner diameter", fmt_num(d1)), ("d2", "Outer diameter", fmt_num(d2)),
                                  ("h", "Thickness", fmt_num(h))],
                            pack=pack, price=price, weight=0.006 * (d2 * d2 - d1 * d1) * h))
    elif kind == ANCHOR:
        for d, l in f["sizes"]:
            pack = 100 if f["code"] in ("NP",) else (50 if d <= 10 else 25)
            if f["code"] == "WAV":
                pack = 100
            price = f["base"] * d * (l / 10.0) * pack / 10.0
            out.append(dict(key=(d, l), size="%d x %d" % (d, l), ident="%s-%dX%d" % (f["code"], d, l),
                            dims=[("d0", "Drill hole", fmt_num(d)), ("l", "Length", fmt_num(l)),
                                  ("screw", "Screw", f["screw"][d])],
                            pack=pack, price=price, weight=0.02 * d * l / 10.0))
    elif kind == RIVET:
        for d, l in f["sizes"]:
            pack = 500 if d < 4 else 250
            price = f["base"] * d * l * pack / 100.0
            out.append(dict(key=(d, l), size="%s x %d" % (fmt_num(d), l),
                            ident="%s-%sX%d" % (f["code"], fmt_num(d).replace(".", ""), l),
                            dims=[("d", "Diameter", fmt_num(d)), ("l", "Length", fmt_num(l)),
                                  ("grip", "Grip range", "%.1f-%.1f" % (max(0.5, l - d - 3.5), l - d - 1.0))],
                            pack=pack, price=price, weight=0.0028 * d * d * l))
    elif kind == BIT:
        for tip, p in f["sizes"]:
            out.append(dict(key=(tip, None), size=tip, ident="%s-%s-25" % (f["code"], tip),
                            dims=[("tip", "Tip", tip), ("l", "Length", "25"), ("shank", "Shank", "1/4\" hex")],
                            pack=f["pack"], price=p * f["pack"], weight=4.0))
    elif kind == DRILL:
        for d in f["sizes"]:
            if f["code"] == "HSS":
                l = int(round(40 + d * 8.5))
                pack = 10 if d <= 6 else 5
                price = f["base"] * (0.6 + d * 0.35) * pack
                dims = [("d", "Diameter", "%.1f" % d), ("l1", "Overall length", fmt_num(l)),
                        ("l2", "Flute length", fmt_num(int(l * 0.6)))]
                size = "%.1f mm" % d
                ident = "HSS-%03d" % int(round(d * 10))
            else:
                l = 85 if d <= 6 else (120 if d <= 10 else 160)
                pack = 1
                price = f["base"] * (1 + d * 0.45)
                dims = [("d", "Diameter", fmt_num(d)), ("l1", "Overall length", fmt_num(l)),
                        ("shank", "Shank", "cylindrical")]
                size = "%d x %d mm" % (d, l)
                ident = "MDB-%02dX%d" % (d, l)
            out.append(dict(key=(d, None), size=size, ident=ident, dims=dims, pack=pack,
                            price=price, weight=d * d * l * 0.006))
    elif kind == KIT:
        for i, k in enumerate(KITS):
            out.append(dict(key=("kit", i), size=k["name"], name=k["name"], name_de=k["name_de"],
                            ident="KIT-%03d" % (i + 1), dims=[], pack=1, price=k["price"],
                            weight=0, contains=k["contains"]))
    for i, art in enumerate(out):
        art["id"] = f["id"] * 100 + i + 1
        art["family"] = f
        offer = offers.get(art["key"])
        if f.get("allOffer"):
            offer = (round(art["price"] * 0.8, 2), f["offerUntil"])
        art["offer"] = offer
        ARTICLES[(f["id"], art["key"])] = art
        ALL_ARTICLES.append(art)
    f["articles"] = out
    return out


KIND_NOUN = {
    "7045Z": ("Pan head screw", "Linsenkopfschraube"),
    "7046Z": ("Countersunk screw", "Senkkopfschraube"),
    "4762Z": ("Socket head cap screw", "Zylinderschraube"),
    "7380A2": ("Button head screw", "Linsenkopfschraube ISK"),
    "7049A2": ("Pan head tapping screw", "Linsen-Blechschraube"),
    "7050Z": ("Countersunk tapping screw", "Senk-Blechschraube"),
    "SPZG": ("Chipboard screw", "Spanplattenschraube"),
    "SPTA2": ("Chipboard screw", "Spanplattenschraube"),
    "TDA4": ("Decking screw", "Terrassenschraube"),
    "4014Z": ("Hexagon head bolt", "Sechskantschraube"),
    "4017Z": ("Hexagon head screw", "Sechskantschraube"),
    "4017A2": ("Hexagon head screw", "Sechskantschraube"),
    "4017A4": ("Hexagon head screw", "Sechskantschraube"),
    "4032Z": ("Hexagon nut", "Sechskantmutter"),
    "10511Z": ("Nylon insert lock nut", "Sicherungsmutter"),
    "6923Z": ("Flange nut", "Flanschmutter"),
    "1587A2": ("Domed cap nut", "Hutmutter"),
    "7089Z": ("Flat washer", "Unterlegscheibe"),
    "127Z": ("Spring lock washer", "Federring"),
    "7093Z": ("Fender washer", "Karosseriescheibe"),
    "NP": ("Nylon plug", "Nylond\u00fcbel"),
    "FF": ("Frame fixing", "Rahmend\u00fcbel"),
    "WA": ("Wedge anchor", "Bolzenanker"),
    "SA": ("Sleeve anchor", "H\u00fclsenanker"),
    "WAV": ("Wedge anchor value pack", "Bolzenanker Vorteilspack"),
    "BRAL": ("Blind rivet Al/St", "Blindniet Al/St"),
    "BRA2": ("Blind rivet A2", "Blindniet A2"),
    "BIT": ("Bit", "Bit"),
    "HSS": ("HSS twist drill", "HSS-Spiralbohrer"),
    "MDB": ("Masonry drill bit", "Steinbohrer"),
}

MATERIAL_DE = {
    "Steel 4.8": "Stahl 4.8", "Steel 8.8": "Stahl 8.8", "Steel 8": "Stahl 8",
    "Stainless steel A2": "Edelstahl A2", "Stainless steel A2-70": "Edelstahl A2-70",
    "Stainless steel A4": "Edelstahl A4", "Stainless steel A4-80": "Edelstahl A4-80",
    "Case-hardened steel": "Einsatzgeh\u00e4rteter Stahl", "Steel 200 HV": "Stahl 200 HV",
    "Spring steel": "Federstahl", "Polyamide": "Polyamid", "Steel": "Stahl",
    "Aluminium": "Aluminium", "S2 tool steel": "Werkzeugstahl S2", "HSS": "HSS",
    "Tungsten carbide / steel": "Hartmetall / Stahl", "Mixed": "Gemischt",
}

FINISH_DE = {
    "Zinc plated": "verzinkt", "Plain": "blank", "Yellow zinc": "gelb verzinkt",
    "Polished": "poliert", "Natural": "natur", "Screw zinc plated": "Schraube verzinkt",
    "Black oxide": "br\u00fcniert", "Bright": "blank", "Sand blasted": "sandgestrahlt", "": "",
}


def article_names(art):
    f = art["family"]
    if f["kind"] == KIT:
        return art["name"], art["name_de"]
    en, de = KIND_NOUN[f["code"]]
    std = (" " + f["std"]) if f["std"] and f["kind"] in (M, NUT, WASHER) else ""
    fin = f["fin"].lower() if f["fin"] not in ("Plain", "Natural", "Bright") else ""
    mat = f["mat"]
    if mat[1:2].islower():
        mat = mat[0].lower() + mat[1:]
    name = "%s%s %s, %s%s" % (en, std, art["size"], mat, (" " + fin) if fin else "")
    name_de = "%s%s %s, %s%s" % (de, std, art["size"], MATERIAL_DE[f["mat"]],
                                 (" " + FINISH_DE[f["fin"]]) if fin else "")
    return name, name_de


# ---------------------------------------------------------------------------
# XML writing
# ---------------------------------------------------------------------------

def article_xml(art, ind):
    f = art["family"]
    name, name_de = article_names(art)
    p = ind + "  "
    attrs = " OBJECTID=\"%d\"" % art["id"]
    if f.get("articleAuto") and art is f["articles"][-1]:
        attrs += " %s=\"1\"" % f["articleAuto"]
    out = [ind + "<ARTICLE%s>" % attrs]
    out.append(p + "<IDENTIFIER>%s</IDENTIFIER>" % t(art["ident"]))
    out.append(p + "<NAME>%s</NAME>" % t(name))
    out.append(p + "<NAME LANG=\"de\">%s</NAME>" % t(name_de))
    out.append(p + "<SIZE>%s</SIZE>" % t(art["size"]))
    out.append(p + "<MATERIAL>%s</MATERIAL>" % t(f["mat"]))
    if f["fin"]:
        out.append(p + "<FINISH>%s</FINISH>" % t(f["fin"]))
    out.append(p + "<EAN>%s</EAN>" % ean13(art["id"]))
    for code, label, value in art["dims"]:
        unit = "mm" if value[0].isdigit() and code not in ("tip", "shank") else ""
        out.append(p + "<DIM CODE=%s LABEL=%s UNIT=%s>%s</DIM>" % (a(code), a(label), a(unit), t(value)))
    out.append(p + "<PACK UNIT=\"pcs\">%d</PACK>" % art["pack"])
    out.append(p + "<PRICE CURRENCY=\"EUR\">%s</PRICE>" % money(art["price"]))
    out.append(p + "<PRICE CURRENCY=\"USD\">%s</PRICE>" % money(art["price"] * USD_RATE))
    if art["weight"]:
        out.append(p + "<WEIGHT UNIT=\"g\">%.1f</WEIGHT>" % art["weight"])
    if art["offer"]:
        price, until = art["offer"]
        out.append(p + "<OFFER UNTIL=\"%s\"><PRICE CURRENCY=\"EUR\">%s</PRICE><PRICE CURRENCY=\"USD\">%s</PRICE></OFFER>"
                   % (until, money(price), money(price * USD_RATE)))
    for fid, key, count in art.get("contains", []):
        ref = ARTICLES[(fid, key)]
        out.append(p + "<CONTAINS ARTICLE=\"%d\" COUNT=\"%d\">%s</CONTAINS>" % (ref["id"], count, t(ref["ident"])))
    out.append(ind + "</ARTICLE>")
    return out


def family_xml(f, ind):
    p = ind + "  "
    attrs = " OBJECTID=\"%d\"" % f["id"]
    if f.get("auto"):
        attrs += " %s=\"1\"" % f["auto"]
    out = [ind + "<FAMILY%s>" % attrs]
    out.append(p + "<NAME>%s</NAME>" % t(f["name"]))
    out.append(p + "<NAME LANG=\"de\">%s</NAME>" % t(f["name_de"]))
    if f["std"]:
        out.append(p + "<STANDARD>%s</STANDARD>" % t(f["std"]))
    if f.get("alt"):
        out.append(p + "<STANDARD TYPE=\"replaces\">%s</STANDARD>" % t(f["alt"]))
    out.append(p + "<MATERIAL>%s</MATERIAL>" % t(f["mat"]))
    if f.get("drive"):
        out.append(p + "<DRIVE>%s</DRIVE>" % t(f["drive"]))
    out.append(p + "<DRAWING>%s</DRAWING>" % f["drawing"])
    out.append(p + "<DESCRIPTION>%s</DESCRIPTION>" % t(f["desc"]))
    out.append(p + "<DESCRIPTION LANG=\"de\">%s</DESCRIPTION>" % t(f["desc_de"]))
    for art in f["articles"]:
        out.extend(article_xml(art, p))
    out.append(ind + "</FAMILY>")
    return out


def group_open(g, ind):
    attrs = " OBJECTID=\"%d\"" % g["id"]
    if g.get("auto"):
        attrs += " %s=\"1\"" % g["auto"]
    return [ind + "<GROUP%s>" % attrs,
            ind + "  <NAME>%s</NAME>" % t(g["name"]),
            ind + "  <NAME LANG=\"de\">%s</NAME>" % t(g["name_de"])]


def group_children(gid, ind):
    out = []
    for f in FAMILIES.get(gid, []):
        out.extend(family_xml(f, ind))
    if gid in SUBGROUPS:
        # Placeholder of the nested fragment: its families arrive later.
        out.extend(group_open(SUBGROUPS[gid], ind))
        out.append(ind + "</GROUP>")
    return out


def fragment_doc(gid):
    n = sum(len(f["articles"]) for f in FAMILIES.get(gid, []))
    lines = ["<FRAGMENT OBJECTID=\"%d\">" % gid,
             "  <BLOCKINFO GROUP=\"%d\" FAMILIES=\"%d\" ARTICLES=\"%d\"/>"
             % (gid, len(FAMILIES.get(gid, [])), n)]
    lines.extend(group_children(gid, "  "))
    lines.append("</FRAGMENT>")
    return "\n".join(lines) + "\n"


MATERIAL_GRADES = [
    ("4.8", "Steel, property class 4.8", "Stahl, Festigkeitsklasse 4.8", 420, 340,
     "Light-duty screws for sheet metal and housings; indoor use.", "Zinc plated"),
    ("8.8", "Steel, property class 8.8", "Stahl, Festigkeitsklasse 8.8", 800, 640,
     "General engineering bolts; quenched and tempered.", "Zinc plated"),
    ("8", "Steel nuts, property class 8", "Stahlmuttern, Festigkeitsklasse 8", 800, 0,
     "Nuts matching bolts of class 8.8.", "Zinc plated"),
    ("A2-70", "Stainless steel A2-70 (1.4301)", "Edelstahl A2-70 (1.4301)", 700, 450,
     "Rust-free in normal outdoor air; not for chlorides or sea water.", "Plain"),
    ("A4-80", "Stainless steel A4-80 (1.4401)", "Edelstahl A4-80 (1.4401)", 800, 600,
     "Molybdenum alloyed; for coastal, pool and chemical environments.", "Plain"),
    ("PA", "Polyamide 6", "Polyamid 6", 0, 0,
     "Plug material; service temperature -40 to +80 &#176;C.", "Natural"),
    ("HSS", "High-speed steel", "Schnellarbeitsstahl", 0, 0,
     "Drill material; hardness 63-65 HRC.", "Bright"),
]


def root_doc():
    L = ["<PRICELIST OBJECTID=\"0\" AUTOEXPAND=\"1\" EDITION=\"2025-1\">",
         "  <NAME>Meridian Fasteners - Price List 2025</NAME>",
         "  <NAME LANG=\"de\">Meridian Befestigungstechnik - Preisliste 2025</NAME>",
         "  <PUBLISHER>Meridian Fasteners Ltd., Unit 4, Harbour Road, Portfield</PUBLISHER>",
         "  <VALIDFROM>2025-01-06</VALIDFROM>",
         "  <CURRENCY>EUR</CURRENCY>",
         "  <NOTE>Prices per pack, excluding VAT. Packs are not split.</NOTE>",
         "  <NOTE LANG=\"de\">Preise je Packung, zzgl. MwSt. Packungen werden nicht geteilt.</NOTE>"]
    for s in SECTIONS:
        L.append("  <SECTION OBJECTID=\"%d\">" % s["id"])
        L.append("    <NAME>%s</NAME>" % t(s["name"]))
        L.append("    <NAME LANG=\"de\">%s</NAME>" % t(s["name_de"]))
        L.append("    <DESCRIPTION>%s</DESCRIPTION>" % t(s["desc"]))
        L.append("    <DESCRIPTION LANG=\"de\">%s</DESCRIPTION>" % t(s["desc_de"]))
        for g in GROUPS[s["id"]]:
            L.extend(group_open(g, "    "))
            if g.get("inline"):
                L.extend(group_children(g["id"], "      "))
            L.append("    </GROUP>")
        L.append("  </SECTION>")
    L += [
        "  <SECTION OBJECTID=\"9000\">",
        "    <NAME>Service and information</NAME>",
        "    <NAME LANG=\"de\">Service und Informationen</NAME>",
        "    <DESCRIPTION>How to order, terms of delivery and technical information.</DESCRIPTION>",
        "    <DESCRIPTION LANG=\"de\">Bestellung, Lieferbedingungen und technische Informationen.</DESCRIPTION>",
        "    <CONTACT PHONE=\"+44 1632 960 123\" FAX=\"+44 1632 960 124\" EMAIL=\"orders@meridian-fasteners.example\"/>",
        "    <PAGE SRC=\"about.htm\" STATIC=\"1\"><NAME>About this catalog</NAME><NAME LANG=\"de\">&#220;ber diesen Katalog</NAME></PAGE>",
        "    <PAGE SRC=\"terms.htm\" STATIC=\"1\"><NAME>Terms of delivery</NAME><NAME LANG=\"de\">Lieferbedingungen</NAME></PAGE>",
        "    <PAGE SRC=\"materials.xsl\" NODE=\"/PRICELIST/MATERIALS\"><NAME>Materials guide</NAME><NAME LANG=\"de\">Werkstoff&#252;bersicht</NAME></PAGE>",
        "  </SECTION>",
        "  <MATERIALS>",
    ]
    for code, name, name_de, rm, rp, use, fin in MATERIAL_GRADES:
        L.append("    <GRADE CODE=%s><NAME>%s</NAME><NAME LANG=\"de\">%s</NAME><TENSILE UNIT=\"MPa\">%s</TENSILE>"
                 "<YIELD UNIT=\"MPa\">%s</YIELD><FINISH>%s</FINISH><USE>%s</USE></GRADE>"
                 % (a(code), t(name), t(name_de), rm or "", rp or "", fin, use))
    L += ["  </MATERIALS>", "</PRICELIST>"]
    return "\n".join(L) + "\n"


# ---------------------------------------------------------------------------
# Stock side-data
# ---------------------------------------------------------------------------

WAREHOUSES = ["Portfield", "Leeds", "Bremen"]


def stock_doc():
    # One record per line and no whitespace inside a record: the lookup takes
    # the first text run of a STOCK element as its key, and whitespace between
    # the fields would overwrite the field copied last.
    L = ["<?xml version=\"1.0\" encoding=\"us-ascii\"?>",
         "<STOCKLIST UPDATED=\"2025-01-06T06:00:00\" SOURCE=\"Meridian warehouse system\">"]
    for art in ALL_ARTICLES:
        n = art["id"]
        if n % 37 == 5:
            continue          # no stock record: shown as "no information"
        qty = (n * 7919) % 900
        if n % 11 == 3:
            qty = 0
        wh = WAREHOUSES[n % 3]
        rec = ["<STOCK>%s" % art["ident"],
               "<NUMBER>%s</NUMBER>" % art["ident"],
               "<QTY>%d</QTY>" % qty,
               "<UNIT>packs</UNIT>",
               "<WAREHOUSE>%s</WAREHOUSE>" % wh,
               "<BIN>%s-%02d-%d</BIN>" % ("ABCDEF"[n % 6], n % 40 + 1, n % 5 + 1)]
        if qty < 50:
            day = n % 27 + 1
            rec.append("<INCOMING><DATE>2025-02-%02d</DATE><AMOUNT>%d</AMOUNT></INCOMING>" % (day, 200 + n % 300))
        rec.append("</STOCK>")
        L.append("".join(rec))
    # Records of withdrawn articles stay in the warehouse system for a while.
    for ident in ("7045Z-M2X6", "4017Z-M4X10", "NP-4X20"):
        L.append("<STOCK>%s<NUMBER>%s</NUMBER><QTY>0</QTY><UNIT>packs</UNIT><WAREHOUSE>Portfield</WAREHOUSE>"
                 "<BIN>Z-00-0</BIN><WITHDRAWN>2024-12-31</WITHDRAWN></STOCK>" % (ident, ident))
    L.append("</STOCKLIST>")
    return "\n".join(L) + "\n"


# ---------------------------------------------------------------------------
# control.xml
# ---------------------------------------------------------------------------

CONTROL_HEAD = """<DATAFILE>
  <VERSION MAJOR="3" MINOR="6"/>
  <VERSION_TEXT>This price list needs a newer version of ORX Zavizedu. Please update the viewer.</VERSION_TEXT>
  <DATA>
    <SPLIT TAGNAME="GROUP"/>
    <CATALOG OBJECTID="0" FILE="data/root.xml" COMPRESSED="1"/>
"""

CONTROL_TAIL = """  </DATA>
  <SUPPORT>
    <FILE SRC="fasteners.css" FILE="support/fasteners.css" COMPRESSED="1"/>
    <FILE SRC="fasteners.js" FILE="support/fasteners.js" COMPRESSED="1"/>
    <FILE SRC="logo.png" FILE="support/logo.png" COMPRESSED="0"/>
    <FILE SRC="about.htm" FILE="support/about.htm" COMPRESSED="1"/>
    <FILE SRC="terms.htm" FILE="support/terms.htm" COMPRESSED="true"/>
%(drawings)s    <XSL SRC="materials.xsl" FILE="support/materials.xsl" COMPRESSED="1"/>
  </SUPPORT>
  <VIEWS>
    <VIEW NAME="Price List" DISPLAY="True" DEFAULT="True" USER="0">
      <XSL FILE="views/pricelist-family.xsl" COMPRESSED="1"/>
      <XSL FILE="views/pricelist-overview.xsl" COMPRESSED="1"/>
    </VIEW>
    <VIEW NAME="Compact List" DISPLAY="true" DEFAULT="0" USER="0">
      <XSL FILE="views/compact.xsl" COMPRESSED="1"/>
    </VIEW>
    <VIEW NAME="Shopping List" DISPLAY="1" DEFAULT="False" USER="1">
      <XSL FILE="views/shoplist.xsl" COMPRESSED="1"/>
    </VIEW>
    <VIEW NAME="Copy Special" DISPLAY="False" DEFAULT="False" USER="0">
      <XSL FILE="views/copyspecial.xsl" COMPRESSED="1"/>
    </VIEW>
  </VIEWS>
  <TOC>
    <XSL FILE="toc/root.xsl" ROOT="1" COMPRESSED="1"/>
    <XSL FILE="toc/children.xsl" COMPRESSED="1"/>
%(treeimages)s  </TOC>
  <SEARCH>
    <QUERY>
      <ENTRY LABEL="Article number" NODE="ARTICLE/IDENTIFIER" PATH=".."/>
      <ENTRY LABEL="Name" NODE="ARTICLE/NAME" PATH=".."/>
      <ENTRY LABEL="Name" NODE="FAMILY/NAME" PATH=".."/>
      <ENTRY LABEL="Material" NODE="ARTICLE/MATERIAL" PATH=".."/>
      <ENTRY LABEL="Standard" NODE="FAMILY/STANDARD" PATH=".."/>
      <ENTRY LABEL="Where used" NODE="ARTICLE/IDENTIFIER" PATH=".." SRC="."
             SRCLOCATION="//ARTICLE[@OBJECTID=$srcId] | //CONTAINS[@ARTICLE=$srcId]/.."/>
    </QUERY>
    <DISPLAY>
      <COLUMN LABEL="Article no." NODE="IDENTIFIER" PARAM="found"/>
      <COLUMN LABEL="Name" NODE="NAME"/>
      <COLUMN LABEL="Material" NODE="MATERIAL"/>
      <COLUMN LABEL="Price (EUR)" NODE="PRICE"/>
      <COLUMN LABEL="Found in" NODE="../NAME" USELOCATION="1"/>
    </DISPLAY>
  </SEARCH>
  <USERDATE>
    <OPENFILTER>Meridian shopping list</OPENFILTER>
    <SAVEFILTER>Meridian shopping list</SAVEFILTER>
  </USERDATE>
  <HELP SRC="fasteners.chm" LABEL="Meridian price list help"/>
</DATAFILE>
"""

DRAWINGS = ["drw-screw.png", "drw-woodscrew.png", "drw-hexbolt.png", "drw-nut.png", "drw-washer.png",
            "drw-anchor.png", "drw-rivet.png", "drw-bit.png", "drw-drill.png", "drw-kit.png"]
TREE_IMAGES = ["tree-catalog.png", "tree-book.png", "tree-book-open.png", "tree-folder.png",
               "tree-folder-open.png", "tree-family.png", "tree-article.png", "tree-offer.png",
               "tree-page.png"]


def control_doc():
    frags = []
    for gid in FRAGMENT_ORDER:
        comp = "0" if gid in PLAIN_FRAGMENTS else "1"
        note = "  <!-- placeholder inside fragment 2100 -->" if gid in [s["id"] for s in SUBGROUPS.values()] else ""
        frags.append("    <FRAGMENT OBJECTID=\"%d\" FILE=\"data/group-%d.xml\" COMPRESSED=\"%s\"/>%s\n"
                     % (gid, gid, comp, note))
    drawings = "".join("    <FILE SRC=\"%s\" FILE=\"support/%s\" COMPRESSED=\"0\"/>\n" % (d, d) for d in DRAWINGS)
    images = "".join("    <IMG SRC=\"%s\" FILE=\"toc/%s\" COMPRESSED=\"0\"/>\n" % (i, i) for i in TREE_IMAGES)
    return CONTROL_HEAD + "".join(frags) + CONTROL_TAIL % dict(drawings=drawings, treeimages=images)


# ---------------------------------------------------------------------------
# PNG images
# ---------------------------------------------------------------------------

def png_bytes(w, h, px):
    def chunk(tag, data):
        c = tag + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xffffffff)
    raw = b"".join(b"\x00" + bytes(px[y * w * 4:(y + 1) * w * 4]) for y in range(h))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


class Canvas:
    def __init__(self, w, h, bg=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = bytearray(bytes(bg) * (w * h))

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            i = (y * self.w + x) * 4
            self.px[i:i + 4] = bytes(c)

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.set(x, y0, c)
            self.set(x, y1, c)
        for y in range(y0, y1 + 1):
            self.set(x0, y, c)
            self.set(x1, y, c)

    def poly(self, pts, c):
        ys = [p[1] for p in pts]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            xs = []
            n = len(pts)
            for i in range(n):
                (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % n]
                if (y0 <= y + 0.5 < y1) or (y1 <= y + 0.5 < y0):
                    xs.append(x0 + (y + 0.5 - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                for x in range(int(round(xs[i])), int(round(xs[i + 1]))):
                    self.set(x, y, c)

    def disc(self, cx, cy, r, c, r_in=0.0):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                d2 = (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2
                if r_in * r_in <= d2 <= r * r:
                    self.set(x, y, c)

    def line(self, x0, y0, x1, y1, c):
        n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for i in range(n + 1):
            self.set(int(round(x0 + (x1 - x0) * i / n)), int(round(y0 + (y1 - y0) * i / n)), c)

    def png(self):
        return png_bytes(self.w, self.h, self.px)


INK = (40, 48, 64, 255)
STEEL = (170, 178, 190, 255)
STEEL_D = (120, 128, 142, 255)
BLUE = (30, 80, 150, 255)
BLUE_L = (90, 140, 210, 255)
YELLOW = (230, 180, 60, 255)
YELLOW_D = (180, 130, 30, 255)
RED = (200, 40, 40, 255)
WHITE = (255, 255, 255, 255)


def tree_images():
    imgs = {}
    c = Canvas(16, 16)                      # catalog: blue book with a bolt
    c.rect(2, 1, 13, 14, BLUE)
    c.rect(3, 2, 4, 13, BLUE_L)
    c.rect(7, 4, 11, 5, WHITE)
    c.rect(8, 6, 10, 11, WHITE)
    imgs["tree-catalog.png"] = c
    c = Canvas(16, 16)                      # section: closed book
    c.rect(3, 1, 12, 14, (120, 60, 30, 255))
    c.rect(4, 2, 4, 13, (170, 100, 60, 255))
    c.rect(6, 4, 11, 5, (240, 220, 180, 255))
    imgs["tree-book.png"] = c
    c = Canvas(16, 16)                      # section, expanded: open book
    c.poly([(1, 3), (7, 4), (7, 14), (1, 13)], (240, 230, 210, 255))
    c.poly([(8, 4), (14, 3), (14, 13), (8, 14)], (240, 230, 210, 255))
    c.frame(1, 3, 14, 14, (120, 60, 30, 255))
    c.line(7, 4, 7, 14, (120, 60, 30, 255))
    for y in (6, 8, 10):
        c.line(2, y, 6, y, STEEL_D)
        c.line(9, y, 13, y, STEEL_D)
    imgs["tree-book-open.png"] = c
    c = Canvas(16, 16)                      # group: closed folder
    c.rect(1, 3, 6, 4, YELLOW_D)
    c.rect(1, 5, 14, 13, YELLOW)
    c.frame(1, 5, 14, 13, YELLOW_D)
    imgs["tree-folder.png"] = c
    c = Canvas(16, 16)                      # group, expanded: open folder
    c.rect(1, 3, 6, 4, YELLOW_D)
    c.rect(1, 5, 12, 13, YELLOW_D)
    c.poly([(3, 7), (15, 7), (13, 14), (1, 14)], YELLOW)
    imgs["tree-folder-open.png"] = c
    c = Canvas(16, 16)                      # family: hexagon nut
    c.poly([(4, 2), (12, 2), (15, 8), (12, 14), (4, 14), (1, 8)], STEEL_D)
    c.poly([(5, 3), (11, 3), (13.5, 8), (11, 13), (5, 13), (2.5, 8)], STEEL)
    c.disc(8, 8, 3.2, (255, 255, 255, 0))
    c.disc(8, 8, 3.2, STEEL_D, 2.4)
    imgs["tree-family.png"] = c
    c = Canvas(16, 16)                      # article: small screw
    c.rect(3, 2, 12, 5, STEEL_D)
    c.rect(6, 6, 9, 14, STEEL)
    for y in (7, 9, 11, 13):
        c.line(6, y, 9, y - 1, STEEL_D)
    imgs["tree-article.png"] = c
    c = Canvas(16, 16)                      # article on offer: price tag
    c.poly([(1, 8), (6, 2), (15, 2), (15, 14), (6, 14)], RED)
    c.disc(6, 8, 1.5, WHITE)
    imgs["tree-offer.png"] = c
    c = Canvas(16, 16)                      # content page
    c.rect(3, 1, 12, 14, WHITE)
    c.frame(3, 1, 12, 14, STEEL_D)
    for y in (4, 6, 8, 10, 12):
        c.line(5, y, 10, y, BLUE_L)
    imgs["tree-page.png"] = c
    return imgs


FONT = {  # 5x7 glyphs for the logo lettering
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    " ": ["00000"] * 7,
}


def text(c, x, y, s, scale, col):
    for ch in s:
        g = FONT[ch]
        for r, row in enumerate(g):
            for k, bit in enumerate(row):
                if bit == "1":
                    c.rect(x + k * scale, y + r * scale, x + k * scale + scale - 1, y + r * scale + scale - 1, col)
        x += 6 * scale
    return x


def logo():
    c = Canvas(220, 56, (255, 255, 255, 0))
    c.rect(0, 0, 219, 55, (20, 50, 100, 255))
    c.poly([(10, 28), (19, 12), (37, 12), (46, 28), (37, 44), (19, 44)], YELLOW)
    c.disc(28, 28, 8, (20, 50, 100, 255))
    c.disc(28, 28, 8, YELLOW_D, 6.5)
    text(c, 58, 10, "MERIDIAN", 3, WHITE)
    x = text(c, 60, 39, "FASTENERS", 1, YELLOW)
    c.rect(x + 2, 42, x + 6, 42, YELLOW)      # a small "+" between the words
    c.rect(x + 4, 40, x + 4, 44, YELLOW)
    text(c, x + 10, 39, "TOOLS", 1, YELLOW)
    return c


def drawing(kind):
    c = Canvas(160, 90, (255, 255, 255, 255))
    if kind in ("screw", "woodscrew", "hexbolt"):
        if kind == "hexbolt":
            c.rect(14, 22, 40, 68, STEEL_D)
            c.rect(14, 36, 40, 54, STEEL)
        elif kind == "woodscrew":
            c.poly([(20, 18), (34, 36), (34, 54), (20, 72)], STEEL_D)
        else:
            c.poly([(16, 30), (22, 20), (36, 20), (36, 70), (22, 70), (16, 60)], STEEL_D)
        end = 140 if kind != "woodscrew" else 128
        c.rect(40 if kind == "hexbolt" else 34, 38, end, 52, STEEL)
        step = 6
        start = 70 if kind == "hexbolt" else 44
        for x in range(start, end, step):
            c.line(x, 37, x + 3, 53, INK)
        if kind == "woodscrew":
            c.poly([(128, 38), (146, 45), (128, 52)], STEEL)
        c.frame(8, 8, 151, 81, STEEL)
        c.line(40, 80, 140, 80, INK)
        c.line(40, 76, 40, 84, INK)
        c.line(140, 76, 140, 84, INK)
    elif kind == "nut":
        c.poly([(55, 45), (67, 24), (93, 24), (105, 45), (93, 66), (67, 66)], STEEL_D)
        c.disc(80, 45, 13, (255, 255, 255, 255))
        c.disc(80, 45, 13, INK, 11.5)
        c.line(40, 45, 120, 45, BLUE_L)
        c.line(80, 12, 80, 78, BLUE_L)
    elif kind == "washer":
        c.disc(80, 45, 32, STEEL)
        c.disc(80, 45, 13, (255, 255, 255, 255))
        c.disc(80, 45, 32, INK, 31)
        c.disc(80, 45, 13.5, INK, 12.5)
        c.line(40, 45, 120, 45, BLUE_L)
    elif kind == "anchor":
        c.rect(20, 34, 130, 56, (210, 200, 170, 255))
        for x in range(40, 126, 10):
            c.poly([(x, 34), (x + 6, 28), (x + 6, 34)], (180, 165, 130, 255))
            c.poly([(x, 56), (x + 6, 62), (x + 6, 56)], (180, 165, 130, 255))
        c.rect(14, 30, 20, 60, (180, 165, 130, 255))
        c.line(20, 45, 130, 45, INK)
    elif kind == "rivet":
        c.disc(30, 45, 20, STEEL_D)
        c.rect(30, 20, 52, 70, (255, 255, 255, 255))
        c.rect(30, 36, 110, 54, STEEL)
        c.rect(30, 43, 140, 47, INK)
    elif kind == "bit":
        c.poly([(20, 33), (26, 27), (80, 27), (86, 33), (86, 57), (80, 63), (26, 63), (20, 57)], STEEL_D)
        c.rect(86, 38, 120, 52, STEEL)
        c.poly([(120, 34), (140, 45), (120, 56)], STEEL)
        c.line(126, 40, 136, 50, INK)
        c.line(126, 50, 136, 40, INK)
    elif kind == "drill":
        c.rect(14, 38, 60, 52, STEEL)
        c.rect(60, 38, 136, 52, STEEL_D)
        for x in range(62, 134, 12):
            c.poly([(x, 38), (x + 8, 38), (x + 4, 52), (x - 4, 52)], STEEL)
        c.poly([(136, 38), (148, 45), (136, 52)], STEEL_D)
    elif kind == "kit":
        c.rect(20, 14, 140, 76, BLUE)
        c.rect(24, 18, 136, 72, BLUE_L)
        for x in range(24, 137, 28):
            c.line(x, 18, x, 72, BLUE)
        c.line(24, 45, 136, 45, BLUE)
        c.rect(70, 8, 90, 13, INK)
    return c


def write(path, data):
    full = os.path.join(EXAMPLES, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    if isinstance(data, str):
        data = ascii_xml(data)
    with open(full, "wb") as fh:
        fh.write(data)


def main():
    for gid in sorted(FAMILIES):
        for f in FAMILIES[gid]:
            build_articles(f)
    ids = [0] + [s["id"] for s in SECTIONS] + [9000]
    ids += [g["id"] for gs in GROUPS.values() for g in gs] + [g["id"] for g in SUBGROUPS.values()]
    ids += [f["id"] for fs in FAMILIES.values() for f in fs] + [x["id"] for x in ALL_ARTICLES]
    assert len(ids) == len(set(ids)), "object ids must be unique"
    idents = [x["ident"] for x in ALL_ARTICLES]
    assert len(idents) == len(set(idents)), "article numbers must be unique"

    write("fasteners/data/root.xml", root_doc())
    for gid in FRAGMENT_ORDER:
        write("fasteners/data/group-%d.xml" % gid, fragment_doc(gid))
    write("fasteners/control.xml", control_doc())
    write("fasteners-stock.xml", stock_doc())
    for name, c in tree_images().items():
        write("fasteners/toc/" + name, c.png())
    write("fasteners/support/logo.png", logo().png())
    for d in DRAWINGS:
        write("fasteners/support/" + d, drawing(d[4:-4]).png())
    print("%d articles, %d objects, %d fragments" % (len(ALL_ARTICLES), len(ids), len(FRAGMENT_ORDER)))


if __name__ == "__main__":
    main()
