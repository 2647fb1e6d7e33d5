<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html"/><xsl:param name="queryId"/><xsl:param name="g_x" select="'-'"/>
<xsl:template match="*"><html><body><h1><xsl:value-of select="N"/></h1><p><xsl:value-of select="$g_x"/></p><a href="TBX://NAVIGATE=21">21</a><ul><xsl:for-each select="*[@OBJECTID]"><li><xsl:value-of select="N"/></li></xsl:for-each></ul></body></html></xsl:template>
</xsl:stylesheet>
