<?xml version="1.0"?>
<!-- Tree root: the outline element for the price list itself.
     Written without indentation so that the outline element is the first
     child of TREE, with no whitespace text in front of it. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" omit-xml-declaration="yes" indent="no"/>
  <xsl:param name="queryId"/>
  <xsl:param name="g_lang"/>

  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <xsl:template match="*">
    <TREE>
      <xsl:element name="{name()}">
        <xsl:attribute name="OBJECTID"><xsl:value-of select="@OBJECTID"/></xsl:attribute>
        <xsl:attribute name="LABEL">
          <xsl:choose>
            <xsl:when test="$g_lang = 'de' and NAME[@LANG = 'de']"><xsl:value-of select="NAME[@LANG = 'de']"/></xsl:when>
            <xsl:otherwise><xsl:value-of select="NAME[not(@LANG)]"/></xsl:otherwise>
          </xsl:choose>
        </xsl:attribute>
        <xsl:attribute name="CHILD"><xsl:value-of select="number(boolean(*[@OBJECTID]))"/></xsl:attribute>
        <xsl:attribute name="IMG">tree-catalog.png</xsl:attribute>
        <!-- "Home" links navigate to the root; this makes them open the first level. -->
        <xsl:copy-of select="@AUTOEXPAND | @AUTOSELECT | @AUTOSELECTEXPAND"/>
      </xsl:element>
    </TREE>
  </xsl:template>
</xsl:stylesheet>
