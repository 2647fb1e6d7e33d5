<?xml version="1.0"?>
<!-- Copy Special: tab-separated order lines for pasting into a spreadsheet or
     an order form, one line per article: number, description, pack size,
     unit, price per pack in EUR, EAN. Runs without parameters, so prices are
     always the base currency. Sections and the home page give no text: too
     large to be useful on the clipboard. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>
  <xsl:param name="queryId"/>

  <xsl:template match="*"/>

  <xsl:template match="FAMILY | GROUP">
    <xsl:apply-templates select=".//ARTICLE"/>
  </xsl:template>

  <xsl:template match="ARTICLE">
    <xsl:value-of select="IDENTIFIER"/>
    <xsl:text>&#9;</xsl:text>
    <xsl:value-of select="NAME[not(@LANG)]"/>
    <xsl:text>&#9;</xsl:text>
    <xsl:value-of select="PACK"/>
    <xsl:text>&#9;</xsl:text>
    <xsl:value-of select="PACK/@UNIT"/>
    <xsl:text>&#9;</xsl:text>
    <xsl:choose>
      <xsl:when test="OFFER"><xsl:value-of select="OFFER/PRICE[@CURRENCY = 'EUR']"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="PRICE[@CURRENCY = 'EUR']"/></xsl:otherwise>
    </xsl:choose>
    <xsl:text>&#9;</xsl:text>
    <xsl:value-of select="EAN"/>
    <xsl:text>&#10;</xsl:text>
  </xsl:template>
</xsl:stylesheet>
