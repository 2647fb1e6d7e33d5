<?xml version="1.0"?>
<!-- Price List view, second stylesheet: the home page, the section pages
     (with the service section) and the group pages. Families are left to the
     first stylesheet, articles to their family. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:msxsl="urn:schemas-microsoft-com:xslt" xmlns:meridian="urn:meridian-fasteners:scripts"
    exclude-result-prefixes="msxsl meridian">
  <xsl:output method="html"/>

  <msxsl:script language="JScript" implements-prefix="meridian"><![CDATA[
    // How many articles a group holds, in the reader's language.
    function articles(list, lang) {
      var n = list.length;
      if (lang == 'de')
        return n + ' Artikel';
      return n + (n == 1 ? ' article' : ' articles');
    }
  ]]></msxsl:script>
  <xsl:param name="queryId"/>
  <xsl:param name="g_lang"/>
  <xsl:param name="g_currency"/>
  <xsl:param name="g_Tree"/>
  <!-- article number to highlight (search results hand it on) -->
  <xsl:param name="found"/>
  <!-- article number whose stock was asked for (sent along with the lookup) -->
  <xsl:param name="stock"/>

  <xsl:variable name="de" select="$g_lang = 'de'"/>
  <xsl:variable name="cur">
    <xsl:choose>
      <xsl:when test="$g_currency = 'USD'">USD</xsl:when>
      <xsl:otherwise>EUR</xsl:otherwise>
    </xsl:choose>
  </xsl:variable>
  <xsl:variable name="query" select="/*/QUERY[@id = $queryId]"/>

  <xsl:template match="*"/>

  <xsl:template match="PRICELIST">
    <html>
      <xsl:call-template name="head"/>
      <body onload="pageLoaded()">
        <xsl:call-template name="bar"/>
        <h1><xsl:call-template name="name"/></h1>
        <p class="edition">
          <xsl:value-of select="@EDITION"/>, <xsl:call-template name="tr"><xsl:with-param name="k" select="'validfrom'"/></xsl:call-template>
          <xsl:text> </xsl:text><xsl:value-of select="VALIDFROM"/>. <xsl:call-template name="note"/>
        </p>
        <div class="home">
          <div class="contents">
            <xsl:for-each select="SECTION">
              <h2><a href="TBX://NAVIGATE={@OBJECTID}"><xsl:call-template name="name"/></a></h2>
              <p><xsl:call-template name="description"/></p>
              <xsl:if test="GROUP"><ul>
                <xsl:for-each select="GROUP">
                  <li><a href="TBX://NAVIGATE={@OBJECTID}"><xsl:call-template name="name"/></a>
                    <xsl:if test=".//ARTICLE">
                      <span class="count"><xsl:text> (</xsl:text><xsl:value-of select="meridian:articles(.//ARTICLE, string($g_lang))"/>)</span>
                    </xsl:if>
                  </li>
                </xsl:for-each>
              </ul></xsl:if>
            </xsl:for-each>
          </div>
          <div class="side">
            <h3><xsl:call-template name="tr"><xsl:with-param name="k" select="'quick'"/></xsl:call-template></h3>
            <ul>
              <!-- selects every OFFER element: several matches, so the viewer offers a pick list -->
              <li><a href="TBX://NAVIGATE=//OFFER"><xsl:call-template name="tr"><xsl:with-param name="k" select="'offers'"/></xsl:call-template></a>
                (<xsl:value-of select="count(//OFFER)"/>)</li>
              <!-- the offer family opens itself and selects its featured pack -->
              <li><a href="TBX://NAVIGATE=3310"><xsl:call-template name="name"><xsl:with-param name="of" select="//GROUP[@OBJECTID = 3300]"/></xsl:call-template></a></li>
              <li><a href="TBX://NAVIGATE=2190"><xsl:call-template name="name"><xsl:with-param name="of" select="//GROUP[@OBJECTID = 2190]"/></xsl:call-template></a></li>
              <!-- an article reached by what it is, as publishers write such links: a predicate
                   with blanks, quotes and a German name -->
              <li><a href="TBX://NAVIGATE=//ARTICLE[NAME[@LANG='de'] = 'Nylond&#252;bel 6 x 30, Polyamid']">Nylond&#252;bel 6 x 30</a></li>
              <li><a href="TBX://NAVIGATE=0?g_Tree=0">Full-page price list (no tree)</a></li>
              <li><a href="TBX://VIEW=Compact List?g_currency=USD">Compact list in US dollars</a></li>
              <li><a href="TBX://OPENCATALOG=fasteners/default.asp?offers">Reload the price list and show the offers</a></li>
              <li><a href="TBX://VIEW=Shopping List?WIDTH=760&amp;HEIGHT=540"><xsl:call-template name="tr"><xsl:with-param name="k" select="'list'"/></xsl:call-template></a>:
                <a href="TBX://OPEN">open a saved list</a>, <a href="TBX://SAVEAS=BASKET">save the list</a></li>
              <li><a href="TBX://ORDER">Order online</a></li>
            </ul>
            <h3><xsl:call-template name="tr"><xsl:with-param name="k" select="'info'"/></xsl:call-template></h3>
            <p>
              <xsl:for-each select="SECTION/PAGE[@STATIC = '1']">
                <xsl:if test="position() &gt; 1"> | </xsl:if>
                <a href="{@SRC}" target="info"><xsl:call-template name="name"/></a>
              </xsl:for-each>
            </p>
            <iframe name="info" class="info" src="blank.asp"></iframe>
            <p class="publisher"><xsl:value-of select="PUBLISHER"/></p>
          </div>
        </div>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="SECTION">
    <html>
      <xsl:call-template name="head"/>
      <body onload="pageLoaded()">
        <xsl:call-template name="bar"/>
        <xsl:call-template name="crumbs"/>
        <h1><xsl:call-template name="name"/></h1>
        <p><xsl:call-template name="description"/></p>
        <xsl:for-each select="GROUP">
          <h2><a href="TBX://NAVIGATE={@OBJECTID}"><xsl:call-template name="name"/></a></h2>
          <xsl:call-template name="families"/>
        </xsl:for-each>
        <xsl:if test="CONTACT">
          <table class="facts">
            <tr><th>Phone</th><td><xsl:value-of select="CONTACT/@PHONE"/></td></tr>
            <tr><th>Fax</th><td><xsl:value-of select="CONTACT/@FAX"/></td></tr>
            <tr><th>E-mail</th><td><xsl:value-of select="CONTACT/@EMAIL"/></td></tr>
          </table>
          <ul>
            <xsl:for-each select="PAGE">
              <li>
                <xsl:choose>
                  <xsl:when test="@STATIC = '1'"><a href="{@SRC}"><xsl:call-template name="name"/></a></xsl:when>
                  <xsl:otherwise><xsl:call-template name="name"/></xsl:otherwise>
                </xsl:choose>
              </li>
            </xsl:for-each>
          </ul>
          <p class="note">The pages of this section are also listed in the tree below it.</p>
        </xsl:if>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="GROUP">
    <html>
      <xsl:call-template name="head"/>
      <body onload="pageLoaded()">
        <xsl:call-template name="bar"/>
        <xsl:call-template name="crumbs"/>
        <h1><xsl:call-template name="name"/></h1>
        <xsl:call-template name="families"/>
        <xsl:for-each select="GROUP">
          <h2><a href="TBX://NAVIGATE={@OBJECTID}"><xsl:call-template name="name"/></a></h2>
          <xsl:call-template name="families"/>
        </xsl:for-each>
        <p class="note"><xsl:call-template name="note"/></p>
      </body>
    </html>
  </xsl:template>

  <!-- Table of the families directly below the context group. -->
  <xsl:template name="families">
    <xsl:if test="FAMILY">
      <table class="families">
        <tr>
          <th></th>
          <th><xsl:call-template name="tr"><xsl:with-param name="k" select="'family'"/></xsl:call-template></th>
          <th><xsl:call-template name="tr"><xsl:with-param name="k" select="'standard'"/></xsl:call-template></th>
          <th><xsl:call-template name="tr"><xsl:with-param name="k" select="'articles'"/></xsl:call-template></th>
          <th class="price"><xsl:call-template name="tr"><xsl:with-param name="k" select="'price'"/></xsl:call-template>
            <xsl:text> </xsl:text><xsl:value-of select="$cur"/></th>
        </tr>
        <xsl:for-each select="FAMILY">
          <tr id="o{@OBJECTID}">
            <td><img class="thumb" src="{DRAWING}" alt=""/></td>
            <td><a href="TBX://NAVIGATE={@OBJECTID}"><xsl:call-template name="name"/></a>
              <xsl:if test="ARTICLE/OFFER"><xsl:text> </xsl:text><span class="offer">%</span></xsl:if></td>
            <td><xsl:value-of select="STANDARD[not(@TYPE)]"/></td>
            <td class="dim"><xsl:value-of select="count(ARTICLE)"/></td>
            <td class="price"><xsl:call-template name="tr"><xsl:with-param name="k" select="'from'"/></xsl:call-template>
              <xsl:text> </xsl:text><xsl:call-template name="fromprice"/></td>
          </tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>

  <xsl:template name="viewlink">
    <a href="TBX://VIEW=Compact List"><xsl:call-template name="tr"><xsl:with-param name="k" select="'compact'"/></xsl:call-template></a>
  </xsl:template>

  <!-- Common page parts, the same in every view of this catalog: keep the
       copies in pricelist-family.xsl, pricelist-overview.xsl and compact.xsl
       alike. -->

  <xsl:template name="head">
    <head>
      <title><xsl:call-template name="name"/></title>
      <link rel="stylesheet" type="text/css" href="fasteners.css"/>
      <script type="text/javascript" src="fasteners.js"></script>
      <script type="text/javascript">var PAGE_CURRENCY = '<xsl:value-of select="$cur"/>';
var STOCKFILE = 'jsDATAFILEDIRfasteners-stock.xml';</script>
    </head>
  </xsl:template>

  <xsl:template name="bar">
    <div class="bar">
      <a href="TBX://NAVIGATE=0"><img class="logo" src="logo.png" alt="Meridian Fasteners"/></a>
      <div class="links">
        <a href="TBX://NAVIGATE=0"><xsl:call-template name="tr"><xsl:with-param name="k" select="'home'"/></xsl:call-template></a>
        <a href="TBX://NAVIGATE=//OFFER"><xsl:call-template name="tr"><xsl:with-param name="k" select="'offers'"/></xsl:call-template></a>
        <a href="TBX://VIEW=Shopping List?WIDTH=760&amp;HEIGHT=540"><xsl:call-template name="tr"><xsl:with-param name="k" select="'list'"/></xsl:call-template>
          <xsl:text> (</xsl:text><span id="basketCount">0</span><xsl:text>)</xsl:text></a>
        <xsl:call-template name="viewlink"/>
        <xsl:choose>
          <xsl:when test="$g_Tree = '0'">
            <a href="TBX://TREE=1"><xsl:call-template name="tr"><xsl:with-param name="k" select="'showtree'"/></xsl:call-template></a>
          </xsl:when>
          <xsl:otherwise>
            <a href="TBX://TREE=0"><xsl:call-template name="tr"><xsl:with-param name="k" select="'hidetree'"/></xsl:call-template></a>
          </xsl:otherwise>
        </xsl:choose>
        <a href="TBX://PRINT"><xsl:call-template name="tr"><xsl:with-param name="k" select="'print'"/></xsl:call-template></a>
      </div>
      <div class="switch">
        <a href="TBX://NAVIGATE={@OBJECTID}?g_currency=EUR">EUR</a>
        <a href="TBX://NAVIGATE={@OBJECTID}?g_currency=USD">USD</a>
        <xsl:text> | </xsl:text>
        <a href="TBX://NAVIGATE={@OBJECTID}?g_lang=en">EN</a>
        <a href="TBX://NAVIGATE={@OBJECTID}?g_lang=de">DE</a>
      </div>
    </div>
  </xsl:template>

  <xsl:template name="crumbs">
    <div class="crumbs">
      <xsl:for-each select="ancestor::*[@OBJECTID]">
        <a href="TBX://NAVIGATE={@OBJECTID}"><xsl:call-template name="name"/></a>
        <xsl:text> &#187; </xsl:text>
      </xsl:for-each>
      <xsl:call-template name="name"/>
    </div>
  </xsl:template>

  <xsl:template name="name">
    <xsl:param name="of" select="."/>
    <xsl:choose>
      <xsl:when test="$de and $of/NAME[@LANG = 'de']"><xsl:value-of select="$of/NAME[@LANG = 'de']"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="$of/NAME[not(@LANG)]"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="description">
    <xsl:choose>
      <xsl:when test="$de and DESCRIPTION[@LANG = 'de']"><xsl:value-of select="DESCRIPTION[@LANG = 'de']"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="DESCRIPTION[not(@LANG)]"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="note">
    <xsl:choose>
      <xsl:when test="$de"><xsl:value-of select="/*/NOTE[@LANG = 'de']"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="/*/NOTE[not(@LANG)]"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- Lowest pack price of the articles below the context node. -->
  <xsl:template name="fromprice">
    <xsl:for-each select=".//ARTICLE/PRICE[@CURRENCY = $cur]">
      <xsl:sort select="." data-type="number"/>
      <xsl:if test="position() = 1"><xsl:value-of select="."/></xsl:if>
    </xsl:for-each>
  </xsl:template>

  <xsl:template name="stockstate">
    <xsl:param name="rec"/>
    <strong><xsl:value-of select="$rec/NUMBER"/></strong>:
    <xsl:choose>
      <xsl:when test="$rec/WITHDRAWN">
        <xsl:call-template name="tr"><xsl:with-param name="k" select="'withdrawn'"/></xsl:call-template>
        <xsl:text> </xsl:text><xsl:value-of select="$rec/WITHDRAWN"/>
      </xsl:when>
      <xsl:when test="$rec/QTY &gt; 0">
        <xsl:value-of select="$rec/QTY"/><xsl:text> </xsl:text><xsl:value-of select="$rec/UNIT"/><xsl:text> </xsl:text>
        <xsl:call-template name="tr"><xsl:with-param name="k" select="'instock'"/></xsl:call-template>
        <xsl:text> (</xsl:text><xsl:value-of select="$rec/WAREHOUSE"/>, <xsl:value-of select="$rec/BIN"/><xsl:text>)</xsl:text>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="tr"><xsl:with-param name="k" select="'outofstock'"/></xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
    <xsl:if test="$rec/DATE">
      <xsl:text>; </xsl:text>
      <xsl:call-template name="tr"><xsl:with-param name="k" select="'incoming'"/></xsl:call-template>
      <xsl:text> </xsl:text><xsl:value-of select="$rec/DATE"/>: <xsl:value-of select="$rec/AMOUNT"/>
    </xsl:if>
  </xsl:template>

  <xsl:template name="tr">
    <xsl:param name="k"/>
    <xsl:choose>
      <xsl:when test="$de">
        <xsl:choose>
          <xsl:when test="$k = 'home'">Start</xsl:when>
          <xsl:when test="$k = 'offers'">Sonderangebote</xsl:when>
          <xsl:when test="$k = 'list'">Einkaufsliste</xsl:when>
          <xsl:when test="$k = 'compact'">Kompaktliste</xsl:when>
          <xsl:when test="$k = 'pricelist'">Preisliste</xsl:when>
          <xsl:when test="$k = 'hidetree'">Baum ausblenden</xsl:when>
          <xsl:when test="$k = 'showtree'">Baum einblenden</xsl:when>
          <xsl:when test="$k = 'print'">Drucken</xsl:when>
          <xsl:when test="$k = 'standard'">Norm</xsl:when>
          <xsl:when test="$k = 'replaces'">ersetzt</xsl:when>
          <xsl:when test="$k = 'material'">Werkstoff</xsl:when>
          <xsl:when test="$k = 'finish'">Oberfl&#228;che</xsl:when>
          <xsl:when test="$k = 'drive'">Antrieb</xsl:when>
          <xsl:when test="$k = 'number'">Artikel-Nr.</xsl:when>
          <xsl:when test="$k = 'name'">Bezeichnung</xsl:when>
          <xsl:when test="$k = 'size'">Abmessung</xsl:when>
          <xsl:when test="$k = 'pack'">VE</xsl:when>
          <xsl:when test="$k = 'price'">Preis/VE</xsl:when>
          <xsl:when test="$k = 'weight'">Gewicht</xsl:when>
          <xsl:when test="$k = 'stock'">Bestand</xsl:when>
          <xsl:when test="$k = 'check'">pr&#252;fen</xsl:when>
          <xsl:when test="$k = 'checkstock'">Bestand pr&#252;fen</xsl:when>
          <xsl:when test="$k = 'add'">+ Liste</xsl:when>
          <xsl:when test="$k = 'contains'">Inhalt</xsl:when>
          <xsl:when test="$k = 'instock'">auf Lager</xsl:when>
          <xsl:when test="$k = 'outofstock'">nicht auf Lager</xsl:when>
          <xsl:when test="$k = 'withdrawn'">ausgelistet am</xsl:when>
          <xsl:when test="$k = 'incoming'">erwartet</xsl:when>
          <xsl:when test="$k = 'nostock'">Keine Bestandsdaten f&#252;r</xsl:when>
          <xsl:when test="$k = 'family'">Produktfamilie</xsl:when>
          <xsl:when test="$k = 'articles'">Artikel</xsl:when>
          <xsl:when test="$k = 'from'">ab</xsl:when>
          <xsl:when test="$k = 'offer'">Angebot bis</xsl:when>
          <xsl:when test="$k = 'quick'">Schnellzugriff</xsl:when>
          <xsl:when test="$k = 'info'">Informationen</xsl:when>
          <xsl:when test="$k = 'validfrom'">g&#252;ltig ab</xsl:when>
          <xsl:when test="$k = 'showinlist'">In der Preisliste zeigen</xsl:when>
        </xsl:choose>
      </xsl:when>
      <xsl:otherwise>
        <xsl:choose>
          <xsl:when test="$k = 'home'">Home</xsl:when>
          <xsl:when test="$k = 'offers'">Special offers</xsl:when>
          <xsl:when test="$k = 'list'">Shopping list</xsl:when>
          <xsl:when test="$k = 'compact'">Compact list</xsl:when>
          <xsl:when test="$k = 'pricelist'">Price list</xsl:when>
          <xsl:when test="$k = 'hidetree'">Hide tree</xsl:when>
          <xsl:when test="$k = 'showtree'">Show tree</xsl:when>
          <xsl:when test="$k = 'print'">Print</xsl:when>
          <xsl:when test="$k = 'standard'">Standard</xsl:when>
          <xsl:when test="$k = 'replaces'">replaces</xsl:when>
          <xsl:when test="$k = 'material'">Material</xsl:when>
          <xsl:when test="$k = 'finish'">Finish</xsl:when>
          <xsl:when test="$k = 'drive'">Drive</xsl:when>
          <xsl:when test="$k = 'number'">Article no.</xsl:when>
          <xsl:when test="$k = 'name'">Description</xsl:when>
          <xsl:when test="$k = 'size'">Size</xsl:when>
          <xsl:when test="$k = 'pack'">Pack</xsl:when>
          <xsl:when test="$k = 'price'">Price/pack</xsl:when>
          <xsl:when test="$k = 'weight'">Weight</xsl:when>
          <xsl:when test="$k = 'stock'">Stock</xsl:when>
          <xsl:when test="$k = 'check'">check</xsl:when>
          <xsl:when test="$k = 'checkstock'">Check stock</xsl:when>
          <xsl:when test="$k = 'add'">+ List</xsl:when>
          <xsl:when test="$k = 'contains'">Contains</xsl:when>
          <xsl:when test="$k = 'instock'">in stock</xsl:when>
          <xsl:when test="$k = 'outofstock'">out of stock</xsl:when>
          <xsl:when test="$k = 'withdrawn'">withdrawn on</xsl:when>
          <xsl:when test="$k = 'incoming'">expected</xsl:when>
          <xsl:when test="$k = 'nostock'">No stock information for</xsl:when>
          <xsl:when test="$k = 'family'">Product family</xsl:when>
          <xsl:when test="$k = 'articles'">articles</xsl:when>
          <xsl:when test="$k = 'from'">from</xsl:when>
          <xsl:when test="$k = 'offer'">Offer until</xsl:when>
          <xsl:when test="$k = 'quick'">Quick links</xsl:when>
          <xsl:when test="$k = 'info'">Information</xsl:when>
          <xsl:when test="$k = 'validfrom'">valid from</xsl:when>
          <xsl:when test="$k = 'showinlist'">Show in the price list</xsl:when>
        </xsl:choose>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
