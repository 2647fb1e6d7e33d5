<?xml version="1.0"?>
<!-- Shopping List: renders the user data that the price list pages fill
     (USER/BASKET/LINE, written by fasteners.js). Runs on the user-data
     document without parameters; each line keeps the price and currency it
     was added with. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html"/>
  <xsl:param name="queryId"/>

  <xsl:template match="USER">
    <html>
      <head>
        <title>Meridian shopping list</title>
        <link rel="stylesheet" type="text/css" href="fasteners.css"/>
        <script type="text/javascript" src="fasteners.js"></script>
      </head>
      <body class="user">
        <img class="logo" src="logo.png" alt="Meridian Fasteners"/>
        <h1>Shopping list</h1>
        <xsl:choose>
          <xsl:when test="BASKET/LINE">
            <table class="articles">
              <tr>
                <th>Article no.</th><th>Description</th><th>Packs</th><th>Pack</th>
                <th class="price">Price/pack</th><th class="price">Total</th><th></th>
              </tr>
              <xsl:for-each select="BASKET/LINE">
                <tr>
                  <td class="num"><a href="TBX://NAVIGATE={@ID}"><xsl:value-of select="@NUMBER"/></a></td>
                  <td><xsl:value-of select="."/></td>
                  <td class="dim">
                    <button type="button" onclick="changeQty('{@ID}', -1)">-</button>
                    <xsl:text> </xsl:text><xsl:value-of select="@QTY"/><xsl:text> </xsl:text>
                    <button type="button" onclick="changeQty('{@ID}', 1)">+</button>
                  </td>
                  <td class="dim"><xsl:value-of select="@PACK"/></td>
                  <td class="price"><xsl:value-of select="@PRICE"/><xsl:text> </xsl:text><xsl:value-of select="@CURRENCY"/></td>
                  <td class="price"><xsl:value-of select="format-number(@PRICE * @QTY, '0.00')"/><xsl:text> </xsl:text><xsl:value-of select="@CURRENCY"/></td>
                  <td><button type="button" onclick="changeQty('{@ID}', -{@QTY})">remove</button></td>
                </tr>
              </xsl:for-each>
              <xsl:for-each select="BASKET/LINE[not(@CURRENCY = preceding-sibling::LINE/@CURRENCY)]">
                <xsl:variable name="c" select="@CURRENCY"/>
                <tr class="total">
                  <td colspan="5">Total <xsl:value-of select="$c"/>, excluding VAT</td>
                  <td class="price">
                    <xsl:call-template name="sum">
                      <xsl:with-param name="lines" select="../LINE[@CURRENCY = $c]"/>
                    </xsl:call-template>
                    <xsl:text> </xsl:text><xsl:value-of select="$c"/>
                  </td>
                  <td></td>
                </tr>
              </xsl:for-each>
            </table>
          </xsl:when>
          <xsl:otherwise>
            <p>The shopping list is empty. Use the "+ List" buttons on the price list pages, or open a saved list.</p>
          </xsl:otherwise>
        </xsl:choose>
        <p>Note for the order:<br/>
          <textarea id="note" rows="3" cols="60" onchange="setNote(this.value)"><xsl:value-of select="BASKET/NOTE"/></textarea></p>
        <p class="actions">
          <a href="TBX://SAVEAS=BASKET">Save list...</a>
          <a href="TBX://OPEN">Open list...</a>
          <a href="TBX://PRINT">Print</a>
          <a href="#" onclick="clearList(); return false;">Clear list</a>
          <a href="TBX://ORDER">Send order</a>
        </p>
      </body>
    </html>
  </xsl:template>

  <!-- Sum of price times quantity over a set of lines (XSLT 1.0 has no
       sum of products). -->
  <xsl:template name="sum">
    <xsl:param name="lines"/>
    <xsl:param name="acc" select="0"/>
    <xsl:choose>
      <xsl:when test="$lines">
        <xsl:call-template name="sum">
          <xsl:with-param name="lines" select="$lines[position() &gt; 1]"/>
          <xsl:with-param name="acc" select="$acc + $lines[1]/@PRICE * $lines[1]/@QTY"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="format-number($acc, '0.00')"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
